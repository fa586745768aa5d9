// The pictures on the OK and Abbrechen buttons, drawn here from their
// description (GlyphDesign.h), so the program carries no picture files.
#pragma once

#include "Handles.h"
#include "MainformDesign.h"

// An icon of Size × Size pixels with soft edges (alpha channel) for a button
// of kind ckBitBtnOK or ckBitBtnCancel; the button greys it when disabled.
TIconHandle MakeGlyph(TControlKind Kind, int Size);

// The main window on Windows: a dialog of Win32 standard controls laid out as
// MainformDesign says, and a view over TMainformModel, which does the work.
#pragma once

#include "Handles.h"
#include "MainformDesign.h"
#include "MainformModel.h"

#include <windows.h>

#include <array>

class TMainform {
public:
    // Creates the window, hidden, with its controls in their states at start.
    // Model outlives the window.
    TMainform(HINSTANCE Instance, TMainformModel& Model);
    TMainform(const TMainform&) = delete;
    TMainform& operator=(const TMainform&) = delete;
    ~TMainform();

    // Shows the window with the focus in the first edit.
    void Show(int CmdShow);

    // The dialog's keyboard (Tab, arrows, Enter, Esc, accelerators) for a
    // message taken from the queue; false when it is for the caller to
    // dispatch. The window is gone once Handle() is no window any more.
    bool TranslateDialogMessage(MSG& Message);

    HWND Handle() const noexcept { return FHandle; }
    HWND Control(TControlId Id) const noexcept;
    int PixelsPerInch() const noexcept { return FPixelsPerInch; }
    // What the layout's rectangles and client area are multiplied by
    // (TLayoutScale): the pixels per inch over 96, at least 1, or more where
    // the fonts are wider than the layout's, so that no caption is cut.
    double LayoutScale() const noexcept { return FScale; }

    // The control ID a control is created with: OK and Abbrechen are the
    // dialog's IDOK and IDCANCEL, which Enter and Esc press.
    static int DialogId(TControlId Id) noexcept;

private:
    static INT_PTR CALLBACK DialogProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    INT_PTR HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam);
    void CreateControls();
    HWND CreateControl(const TControlDesign& Design);
    int Scale(int Pixels) const noexcept;
    int GlyphSize() const noexcept;
    double NeededScale() const;
    void Press(TControlId Button);
    void ReadControls();
    void ShowModel();
    void UpdateRadioTabStop();
    bool HandleAccelerator(const MSG& Message);

    TMainformModel& FModel;
    int FPixelsPerInch = 96;
    double FScale = 1.0;
    TFontHandle FFormFont;
    TFontHandle FButton1Font;
    TIconHandle FOKGlyph;
    TIconHandle FCancelGlyph;
    TIconHandle FBigIcon;
    TIconHandle FSmallIcon;
    std::array<HWND, ControlDesigns.size()> FControls{};
    // Last so that the window goes before the fonts, glyphs and icons it
    // shows.
    HWND FHandle = nullptr;
    TWindowHandle FWindow;
};

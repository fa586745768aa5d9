#include "UMainform.h"

#include "EditText.h"
#include "Glyphs.h"
#include "MainformBinding.h"
#include "ResourceIds.h"
#include "Utf16.h"

#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <cwctype>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A dialog template without controls: the window's frame and nothing else.
// The controls are made in pixels afterwards, which dialog units cannot
// express exactly.
std::vector<WORD> EmptyTemplate() {
    // The title bar has neither system menu nor minimise, maximise or close
    // button; the dialog frame cannot be sized.
    const DWORD Style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_3DLOOK;
    const DWORD ExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
    std::vector<WORD> Words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
    auto* Template = reinterpret_cast<DLGTEMPLATE*>(Words.data());
    Template->style = Style;
    Template->dwExtendedStyle = ExStyle;
    // No menu, the standard dialog class, no title: the three zero words.
    return Words;
}

std::wstring WindowText(HWND Window) {
    std::wstring Text(static_cast<std::size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(
        GetWindowTextW(Window, Text.data(), static_cast<int>(Text.size()))));
    return Text;
}

void SetText(HWND Window, const std::string& Text) {
    const std::wstring Wide = Utf8ToUtf16(Text);
    // Rewriting the same text would move the caret and the selection.
    if (WindowText(Window) != Wide)
        SetWindowTextW(Window, Wide.c_str());
}

// An edit's text after a change: of a line break put into it (a lone CR,
// which Windows' own one-line edit keeps) only what comes before it stays,
// as in the Linux window.
void KeepEditsFirstLine(HWND Edit) {
    const std::wstring Text = WindowText(Edit);
    if (Text.find_first_of(L"\r\n") == std::wstring::npos)
        return;
    DWORD Caret = 0;
    SendMessageW(Edit, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&Caret));
    std::u16string Kept(Text.begin(), Text.end());
    std::size_t Cursor = Caret;
    KeepFirstLine(Kept, Cursor);
    const std::wstring Shown(Kept.begin(), Kept.end());
    SetWindowTextW(Edit, Shown.c_str());
    SendMessageW(Edit, EM_SETSEL, Cursor, Cursor);
}

TFontHandle MakeFont(const TFontDesign& Design, int PixelsPerInch) {
    return TFontHandle(CreateFontW(-MulDiv(Design.PointSize, PixelsPerInch, 72), 0, 0, 0, FW_NORMAL,
                                   FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, Utf8ToUtf16(Design.Name).c_str()));
}

// The program icon at the size a system metric names (SM_CXICON or
// SM_CXSMICON), drawn for it from the largest fitting picture.
TIconHandle ProgramIcon(HINSTANCE Instance, int WidthMetric, int HeightMetric) {
    return TIconHandle(static_cast<HICON>(LoadImageW(Instance, MAKEINTRESOURCEW(MGX_PROGRAM_ICON),
                                                     IMAGE_ICON, GetSystemMetrics(WidthMetric),
                                                     GetSystemMetrics(HeightMetric), 0)));
}

// A caption as drawn, without the blanks at its end, which draw nothing and
// may as well be cut.
std::wstring DrawnCaption(const char* Caption) {
    std::wstring Text = Utf8ToUtf16(DisplayCaption(Caption));
    Text.erase(Text.find_last_not_of(L' ') + 1);
    return Text;
}

// The letter after a single "&", lower case; 0 for none.
wchar_t AcceleratorOf(const char* Caption) {
    if (!Caption)
        return 0;
    const std::wstring Text = Utf8ToUtf16(Caption);
    for (std::size_t I = 0; I + 1 < Text.size(); ++I) {
        if (Text[I] != L'&')
            continue;
        if (Text[I + 1] != L'&')
            return static_cast<wchar_t>(std::towlower(Text[I + 1]));
        ++I;
    }
    return 0;
}

} // namespace

int TMainform::DialogId(TControlId Id) noexcept {
    switch (Id) {
    case TControlId::ciBitBtn1:
        return IDOK;
    case TControlId::ciBitBtn2:
        return IDCANCEL;
    default:
        return 100 + static_cast<int>(Id);
    }
}

TMainform::TMainform(HINSTANCE Instance, TMainformModel& Model) : FModel(Model) {
    INITCOMMONCONTROLSEX Classes{sizeof Classes, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&Classes);
    std::vector<WORD> Template = EmptyTemplate();
    FHandle = CreateDialogIndirectParamW(Instance, reinterpret_cast<DLGTEMPLATE*>(Template.data()),
                                         nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
    FWindow.reset(FHandle);
    if (!FHandle)
        throw std::runtime_error("Das Fenster kann nicht angelegt werden.");
}

TMainform::~TMainform() {
    if (IsWindow(FHandle))
        SetWindowLongPtrW(FHandle, DWLP_USER, 0);
}

HWND TMainform::Control(TControlId Id) const noexcept {
    return FControls[static_cast<std::size_t>(Id)];
}

int TMainform::Scale(int Pixels) const noexcept {
    return ScaledPixels(Pixels, FScale);
}

int TMainform::GlyphSize() const noexcept {
    return MulDiv(GlyphDesignSize, FPixelsPerInch, MainformDesign.PixelsPerInch);
}

double TMainform::NeededScale() const {
    TLayoutScale Needed(FPixelsPerInch);
    auto Require = [&Needed](int Width, int Room) { Needed.Require(Width, Room); };
    HDC Canvas = GetDC(FHandle);
    const HGDIOBJ Before = GetCurrentObject(Canvas, OBJ_FONT);
    // Push buttons draw inside a frame of two edges on either side.
    const int Frame = 4 * GetSystemMetrics(SM_CXEDGE);
    for (const TControlDesign& Design : ControlDesigns) {
        if (!Design.Caption)
            continue;
        SelectObject(Canvas, Design.Font ? FButton1Font.get() : FFormFont.get());
        const std::wstring Text = DrawnCaption(Design.Caption);
        SIZE Extent{};
        GetTextExtentPoint32W(Canvas, Text.c_str(), static_cast<int>(Text.size()), &Extent);
        // Buttons set the box or the glyph off from the text by half a digit.
        INT Digit = 0;
        GetCharWidth32W(Canvas, L'0', L'0', &Digit);
        const int Gap = Digit / 2;
        int Width = Extent.cx;
        switch (Design.Kind) {
        case TControlKind::ckLabel: {
            TEXTMETRICW Metrics{};
            GetTextMetricsW(Canvas, &Metrics);
            Require(Metrics.tmHeight, Design.Rect.Height);
            break;
        }
        case TControlKind::ckCheckBox:
        case TControlKind::ckRadioButton:
            Width += GetSystemMetrics(SM_CXMENUCHECK) + Gap;
            break;
        case TControlKind::ckBitBtnOK:
        case TControlKind::ckBitBtnCancel:
            Width += GlyphSize() + Gap + Frame;
            break;
        case TControlKind::ckButton:
            Width += Frame;
            break;
        case TControlKind::ckEdit:
            break;
        }
        Require(Width, Design.Rect.Width);
    }
    SelectObject(Canvas, Before);
    ReleaseDC(FHandle, Canvas);
    return Needed.Factor();
}

INT_PTR CALLBACK TMainform::DialogProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_INITDIALOG) {
        auto* Form = reinterpret_cast<TMainform*>(LParam);
        SetWindowLongPtrW(Window, DWLP_USER, LParam);
        Form->FHandle = Window;
        Form->CreateControls();
        return FALSE; // the focus is set when the window is shown
    }
    auto* Form = reinterpret_cast<TMainform*>(GetWindowLongPtrW(Window, DWLP_USER));
    if (!Form)
        return FALSE;
    // Nothing may be thrown through Windows' frames; the model reports what
    // the handlers raise, so this is the last resort.
    try {
        return Form->HandleMessage(Message, WParam, LParam);
    } catch (const std::exception& Failure) {
        MessageBoxW(Window, Utf8ToUtf16(Failure.what()).c_str(), nullptr, MB_OK | MB_ICONERROR);
        return TRUE;
    }
}

INT_PTR TMainform::HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_COMMAND: {
        if (HIWORD(WParam) == EN_CHANGE) {
            KeepEditsFirstLine(reinterpret_cast<HWND>(LParam));
            return TRUE;
        }
        if (HIWORD(WParam) != BN_CLICKED)
            return FALSE;
        const int Id = LOWORD(WParam);
        for (const TControlDesign& Design : ControlDesigns) {
            if (DialogId(Design.Id) != Id)
                continue;
            if (Design.Kind == TControlKind::ckRadioButton) {
                FModel.Select(Design.Id);
                UpdateRadioTabStop();
            } else if (Design.Kind != TControlKind::ckCheckBox) {
                Press(Design.Id);
            }
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE:
        // The taskbar's close command acts like Abbrechen.
        Press(TControlId::ciBitBtn2);
        return TRUE;
    case WM_ENDSESSION:
        // Windows shutting down or the user logging off: as Abbrechen.
        if (WParam)
            Press(TControlId::ciBitBtn2);
        return TRUE;
    case WM_DESTROY:
        // Closing the main window ends the program.
        PostQuitMessage(0);
        return TRUE;
    default:
        return FALSE;
    }
}

void TMainform::CreateControls() {
    HDC Screen = GetDC(nullptr);
    FPixelsPerInch = GetDeviceCaps(Screen, LOGPIXELSY);
    ReleaseDC(nullptr, Screen);
    FFormFont = MakeFont(FormFontDesign, FPixelsPerInch);
    FButton1Font = MakeFont(Button1FontDesign, FPixelsPerInch);
    // The glyphs go with the fonts, at the pixels per inch; the rectangles
    // around them with whatever the fonts need.
    FOKGlyph = MakeGlyph(TControlKind::ckBitBtnOK, GlyphSize());
    FCancelGlyph = MakeGlyph(TControlKind::ckBitBtnCancel, GlyphSize());
    FScale = NeededScale();

    SetWindowTextW(FHandle, Utf8ToUtf16(MainformDesign.Caption).c_str());
    // The program icon for the task bar and Alt+Tab (big) and the title bar
    // (small): a dialog of the system's class has none of its own, and the
    // task bar would show the system's default.
    const auto Instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(FHandle, GWLP_HINSTANCE));
    FBigIcon = ProgramIcon(Instance, SM_CXICON, SM_CYICON);
    FSmallIcon = ProgramIcon(Instance, SM_CXSMICON, SM_CYSMICON);
    SendMessageW(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(FBigIcon.get()));
    SendMessageW(FHandle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(FSmallIcon.get()));
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFormFont.get()), FALSE);
    // The controls in tab order, which is the order Tab walks, each field
    // right after its label: a screen reader names a field by the label just
    // before it among the window's children, and looks no further back than
    // the control before that (which takes the focus).
    const auto Create = [this](TControlId Id) {
        FControls[static_cast<std::size_t>(Id)] = CreateControl(DesignOf(Id));
    };
    for (const TControlId Id : TabOrder) {
        for (const TFieldLabel& Field : FieldLabels)
            if (Field.Field == Id)
                Create(Field.Label);
        Create(Id);
    }
    for (const TControlDesign& Design : ControlDesigns)
        if (!FControls[static_cast<std::size_t>(Design.Id)])
            Create(Design.Id);
    ShowModel();
    SendMessageW(FHandle, DM_SETDEFID, IDOK, 0);
    // Accelerators and focus rectangles are shown from the start, not only
    // once the keyboard was used.
    SendMessageW(FHandle, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS),
                 0);

    // The client area as laid out, at the position as laid out (unscaled).
    RECT Frame{0, 0, Scale(MainformDesign.ClientWidth), Scale(MainformDesign.ClientHeight)};
    AdjustWindowRectEx(&Frame, static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_EXSTYLE)));
    SetWindowPos(FHandle, nullptr, MainformDesign.Left, MainformDesign.Top,
                 Frame.right - Frame.left, Frame.bottom - Frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND TMainform::CreateControl(const TControlDesign& Design) {
    const wchar_t* Class = WC_BUTTONW;
    // Each control is a group of its own but for the radio pair, so the
    // arrow keys move between the two radio buttons only.
    DWORD Style = WS_CHILD | WS_VISIBLE | WS_GROUP;
    DWORD ExStyle = 0;
    switch (Design.Kind) {
    case TControlKind::ckLabel:
        Class = WC_STATICW;
        // One line, as laid out; a wider font than the layout's is cut at
        // the label's edge rather than broken onto a line nobody sees.
        Style |= SS_LEFTNOWORDWRAP;
        break;
    case TControlKind::ckEdit:
        Class = WC_EDITW;
        Style |= WS_TABSTOP | ES_AUTOHSCROLL;
        ExStyle = WS_EX_CLIENTEDGE;
        break;
    case TControlKind::ckButton:
    case TControlKind::ckBitBtnCancel:
        Style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
    case TControlKind::ckBitBtnOK:
        Style |= WS_TABSTOP | BS_DEFPUSHBUTTON;
        break;
    case TControlKind::ckRadioButton:
        // The pair's tab stop is set by UpdateRadioTabStop.
        Style |= BS_AUTORADIOBUTTON;
        if (Design.Id != TControlId::ciRadioButton1)
            Style &= ~WS_GROUP;
        break;
    case TControlKind::ckCheckBox:
        Style |= WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
    }
    const TDesignRect& R = Design.Rect;
    const std::wstring Caption = Design.Caption ? Utf8ToUtf16(Design.Caption) : std::wstring();
    HWND Window = CreateWindowExW(
        ExStyle, Class, Caption.c_str(), Style, Scale(R.Left), Scale(R.Top), Scale(R.Width),
        Scale(R.Height), FHandle,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(DialogId(Design.Id))),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(FHandle, GWLP_HINSTANCE)), nullptr);
    HFONT Font = Design.Font ? FButton1Font.get() : FFormFont.get();
    SendMessageW(Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    if (Design.MaxLength > 0)
        SendMessageW(Window, EM_LIMITTEXT, static_cast<WPARAM>(Design.MaxLength), 0);
    if (Design.Kind == TControlKind::ckBitBtnOK || Design.Kind == TControlKind::ckBitBtnCancel) {
        HICON Glyph = Design.Kind == TControlKind::ckBitBtnOK ? FOKGlyph.get() : FCancelGlyph.get();
        SendMessageW(Window, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(Glyph));
    }
    return Window;
}

void TMainform::Show(int CmdShow) {
    ShowWindow(FHandle, CmdShow);
    SendMessageW(FHandle, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(Control(MainformDesign.FirstFocus)), TRUE);
}

void TMainform::ReadControls() {
    for (const TControlBinding& Binding : ControlBindings) {
        HWND Window = Control(Binding.Id);
        if (Binding.Text)
            FModel.*Binding.Text = Utf16ToUtf8(WindowText(Window));
        else
            SetTicked(FModel, Binding, SendMessageW(Window, BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
}

void TMainform::ShowModel() {
    for (const TControlBinding& Binding : ControlBindings) {
        HWND Window = Control(Binding.Id);
        if (Binding.Text)
            SetText(Window, FModel.*Binding.Text);
        else
            SendMessageW(Window, BM_SETCHECK, Ticked(FModel, Binding) ? BST_CHECKED : BST_UNCHECKED,
                         0);
    }
    UpdateRadioTabStop();
}

void TMainform::UpdateRadioTabStop() {
    // Tab stops at the selected one of the pair only.
    for (const auto Id : {TControlId::ciRadioButton1, TControlId::ciRadioButton2}) {
        const bool Selected =
            Id == TControlId::ciRadioButton1 ? FModel.RadioButton1() : FModel.RadioButton2();
        HWND Window = Control(Id);
        LONG_PTR Style = GetWindowLongPtrW(Window, GWL_STYLE);
        Style = Selected ? (Style | WS_TABSTOP) : (Style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        SetWindowLongPtrW(Window, GWL_STYLE, Style);
    }
}

void TMainform::Press(TControlId Button) {
    ReadControls();
    const TWindowAfter After = FModel.Click(Button);
    if (!IsWindow(FHandle))
        return;
    ShowModel();
    if (After == TWindowAfter::waCloses)
        DestroyWindow(FHandle);
}

bool TMainform::HandleAccelerator(const MSG& Message) {
    // Alt with a letter, or the letter alone where the focused control takes
    // no characters, as the dialog manager reads accelerators.
    if (Message.message == WM_CHAR) {
        MSG Copy = Message;
        const auto Code = SendMessageW(Message.hwnd, WM_GETDLGCODE, Message.wParam,
                                       reinterpret_cast<LPARAM>(&Copy));
        if (Code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            return false;
    } else if (Message.message != WM_SYSCHAR) {
        return false;
    }
    const auto Letter = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(Message.wParam)));
    for (const TControlDesign& Design : ControlDesigns) {
        if (Design.Kind != TControlKind::ckLabel || AcceleratorOf(Design.Caption) != Letter)
            continue;
        // A label's accelerator moves the focus to its control, and one
        // without a control does nothing (the dialog manager would move the
        // focus to whatever comes next).
        if (Design.FocusTarget)
            SendMessageW(FHandle, WM_NEXTDLGCTL,
                         reinterpret_cast<WPARAM>(Control(*Design.FocusTarget)), TRUE);
        return true;
    }
    return false;
}

bool TMainform::TranslateDialogMessage(MSG& Message) {
    if (!IsWindow(FHandle))
        return false;
    if (Message.hwnd != FHandle && !IsChild(FHandle, Message.hwnd))
        return false;
    return HandleAccelerator(Message) || IsDialogMessageW(FHandle, &Message);
}

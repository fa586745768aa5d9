// The Windows window looked at from inside, with the calls Windows answers:
// frame, client area, every control's class, rectangle, styles, caption and
// font, and the dialog keyboard fed through the same message path as the
// program's loop. Messages and the file dialog are stand-ins, so nothing
// waits for a person.
#include "FakeOpenDialog.h"
#include "GlyphDesign.h"
#include "InOutError.h"
#include "MainformDesign.h"
#include "MessageBoxLog.h"
#include "MessageBoxWin32.h"
#include "OpenDialogWin32.h"
#include "ResourceIds.h"
#include "UMainform.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::wstring ClassOf(HWND Window) {
    wchar_t Name[64] = {};
    GetClassNameW(Window, Name, 64);
    return Name;
}

std::wstring TextOf(HWND Window) {
    std::wstring Text(static_cast<std::size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(
        GetWindowTextW(Window, Text.data(), static_cast<int>(Text.size()))));
    return Text;
}

LONG_PTR StyleOf(HWND Window) {
    return GetWindowLongPtrW(Window, GWL_STYLE);
}

// Where a control lies in its parent's client area.
TDesignRect PlaceOf(HWND Control) {
    RECT R;
    GetWindowRect(Control, &R);
    MapWindowPoints(HWND_DESKTOP, GetParent(Control), reinterpret_cast<POINT*>(&R), 2);
    return {R.left, R.top, R.right - R.left, R.bottom - R.top};
}

// How wide a control's caption is drawn: the text in the control's own font,
// and for a check box or radio button the box and the gap before the text,
// for a push button its glyph with a gap and the frame on either side.
int DrawnWidth(HWND Window, const TControlDesign& Design) {
    HDC Canvas = GetDC(Window);
    const HGDIOBJ Before =
        SelectObject(Canvas, reinterpret_cast<HFONT>(SendMessageW(Window, WM_GETFONT, 0, 0)));
    // Blanks at the end draw nothing.
    std::wstring Text = Utf8ToUtf16(DisplayCaption(Design.Caption));
    Text.erase(Text.find_last_not_of(L' ') + 1);
    SIZE Extent{};
    GetTextExtentPoint32W(Canvas, Text.c_str(), static_cast<int>(Text.size()), &Extent);
    INT Digit = 0;
    GetCharWidth32W(Canvas, L'0', L'0', &Digit);
    SelectObject(Canvas, Before);
    ReleaseDC(Window, Canvas);
    int Width = Extent.cx;
    switch (Design.Kind) {
    case TControlKind::ckCheckBox:
    case TControlKind::ckRadioButton:
        Width += GetSystemMetrics(SM_CXMENUCHECK) + Digit / 2;
        break;
    case TControlKind::ckBitBtnOK:
    case TControlKind::ckBitBtnCancel: {
        ICONINFO Info{};
        GetIconInfo(reinterpret_cast<HICON>(SendMessageW(Window, BM_GETIMAGE, IMAGE_ICON, 0)),
                    &Info);
        BITMAP Bits{};
        GetObjectW(Info.hbmColor, sizeof Bits, &Bits);
        DeleteObject(Info.hbmColor);
        DeleteObject(Info.hbmMask);
        Width += Bits.bmWidth + Digit / 2;
        [[fallthrough]];
    }
    case TControlKind::ckButton:
        Width += 4 * GetSystemMetrics(SM_CXEDGE);
        break;
    default:
        break;
    }
    return Width;
}

// An icon's picture: its size and its pixels, blue, green, red and alpha,
// top row first.
struct TIconPicture {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
    friend bool operator==(const TIconPicture&, const TIconPicture&) = default;
};

TIconPicture PictureOf(HICON Icon) {
    TIconPicture Picture;
    ICONINFO Info{};
    if (!GetIconInfo(Icon, &Info))
        return Picture;
    BITMAP Bits{};
    GetObjectW(Info.hbmColor, sizeof Bits, &Bits);
    Picture.Width = Bits.bmWidth;
    Picture.Height = Bits.bmHeight;
    Picture.Pixels.resize(static_cast<std::size_t>(Bits.bmWidth) * Bits.bmHeight);
    BITMAPINFO Format{};
    Format.bmiHeader.biSize = sizeof Format.bmiHeader;
    Format.bmiHeader.biWidth = Bits.bmWidth;
    Format.bmiHeader.biHeight = -Bits.bmHeight;
    Format.bmiHeader.biPlanes = 1;
    Format.bmiHeader.biBitCount = 32;
    Format.bmiHeader.biCompression = BI_RGB;
    HDC Screen = GetDC(nullptr);
    GetDIBits(Screen, Info.hbmColor, 0, static_cast<UINT>(Bits.bmHeight), Picture.Pixels.data(),
              &Format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, Screen);
    DeleteObject(Info.hbmColor);
    DeleteObject(Info.hbmMask);
    return Picture;
}

class Win32Mainform : public testing::Test {
protected:
    TMessageLog Log;
    TFakeOpenDialog* Dialog = nullptr;
    std::unique_ptr<TMainformModel> Model;
    std::unique_ptr<TMainform> Form;

    void SetUp() override {
        auto Fake = std::make_unique<TFakeOpenDialog>();
        Dialog = Fake.get();
        Model = std::make_unique<TMainformModel>(Log.Box(), std::move(Fake),
                                                 "C:\\Programme\\MITGLIEDEREXPORT.EXE");
        Form = std::make_unique<TMainform>(GetModuleHandleW(nullptr), *Model);
        Form->Show(SW_SHOWNORMAL);
        SetForegroundWindow(Form->Handle());
        Pump();
    }

    // What the program's message loop does, until the queue is empty.
    void Pump() {
        MSG Message;
        while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
            if (Message.message == WM_QUIT || Form->TranslateDialogMessage(Message))
                continue;
            TranslateMessage(&Message);
            DispatchMessageW(&Message);
        }
    }

    // A key as the keyboard delivers it to the control with the focus.
    void Key(UINT Message, WPARAM Code) {
        PostMessageW(GetFocus(), Message, Code, 1);
        Pump();
    }

    HWND Control(TControlId Id) const { return Form->Control(Id); }
    // As the dialog manager moves the focus, which also makes a push button
    // the one Enter presses.
    void Focus(TControlId Id) {
        SendMessageW(Form->Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(Id)), TRUE);
        Pump();
    }
    int Scale(int Pixels) const {
        return static_cast<int>(std::lround(Pixels * Form->LayoutScale()));
    }
    TDesignRect Scale(const TDesignRect& R) const {
        return {Scale(R.Left), Scale(R.Top), Scale(R.Width), Scale(R.Height)};
    }
    TControlId Focused() const {
        for (const TControlDesign& Design : ControlDesigns)
            if (Control(Design.Id) == GetFocus())
                return Design.Id;
        ADD_FAILURE() << "focus outside the controls";
        return TControlId::ciLabel1;
    }
    bool Checked(TControlId Id) const {
        return SendMessageW(Control(Id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
};

TEST_F(Win32Mainform, FrameAsLaidOut) {
    HWND Window = Form->Handle();
    EXPECT_EQ(TextOf(Window), L"Tolmarix-Mitgliederdatei exportieren");
    // At Windows' standard 96 pixels per inch, with fonts as narrow as the
    // layout's, the rectangles are the very numbers of the layout (see
    // EveryCaptionFitsItsControl); a second run is made at a higher setting.
    const char* Dpi = std::getenv("MGX_WINE_DPI");
    EXPECT_EQ(Form->PixelsPerInch(), Dpi ? std::atoi(Dpi) : 96);
    RECT Client;
    GetClientRect(Window, &Client);
    EXPECT_EQ(Client.right, Scale(377));
    EXPECT_EQ(Client.bottom, Scale(249));
    RECT Outer;
    GetWindowRect(Window, &Outer);
    EXPECT_EQ(Outer.left, 192);
    EXPECT_EQ(Outer.top, 107);

    const LONG_PTR Style = StyleOf(Window);
    EXPECT_EQ(Style & WS_CAPTION, WS_CAPTION);
    for (const LONG_PTR Absent : {WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME})
        EXPECT_EQ(Style & Absent, 0) << std::hex << Absent;
    EXPECT_TRUE(GetWindowLongPtrW(Window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    EXPECT_EQ(SendMessageW(Window, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
}

TEST_F(Win32Mainform, BackgroundIsButtonFace) {
    UpdateWindow(Form->Handle());
    HDC Canvas = GetDC(Form->Handle());
    // A spot of the client area no control covers.
    const COLORREF Spot = GetPixel(Canvas, 4, Scale(240));
    ReleaseDC(Form->Handle(), Canvas);
    EXPECT_EQ(Spot, GetSysColor(COLOR_BTNFACE));
}

TEST_F(Win32Mainform, EveryControlAsLaidOut) {
    for (const TControlDesign& Design : ControlDesigns) {
        SCOPED_TRACE(Design.Name);
        HWND Window = Control(Design.Id);
        ASSERT_TRUE(IsWindow(Window));
        EXPECT_EQ(GetParent(Window), Form->Handle());
        EXPECT_EQ(GetDlgCtrlID(Window), TMainform::DialogId(Design.Id));
        EXPECT_EQ(PlaceOf(Window), Scale(Design.Rect));

        const LONG_PTR Style = StyleOf(Window);
        const wchar_t* Class = L"Button";
        LONG_PTR Kind = 0;
        switch (Design.Kind) {
        case TControlKind::ckLabel:
            Class = L"Static";
            Kind = SS_LEFTNOWORDWRAP;
            break;
        case TControlKind::ckEdit:
            Class = L"Edit";
            break;
        case TControlKind::ckButton:
        case TControlKind::ckBitBtnCancel:
            Kind = BS_PUSHBUTTON;
            break;
        case TControlKind::ckBitBtnOK:
            Kind = BS_DEFPUSHBUTTON;
            break;
        case TControlKind::ckRadioButton:
            Kind = BS_AUTORADIOBUTTON;
            break;
        case TControlKind::ckCheckBox:
            Kind = BS_AUTOCHECKBOX;
            break;
        }
        EXPECT_EQ(ClassOf(Window), Class);
        if (Design.Kind != TControlKind::ckEdit) {
            EXPECT_EQ(Style & 0x0F, Kind);
        }
        if (Design.Caption) {
            EXPECT_EQ(TextOf(Window), Utf8ToUtf16(Design.Caption));
        }
        const std::vector<TControlId> Stops = TabStops(false);
        const bool Stop = std::find(Stops.begin(), Stops.end(), Design.Id) != Stops.end();
        EXPECT_EQ((Style & WS_TABSTOP) != 0, Stop);
        // The radio pair is one group, which the arrow keys move in.
        EXPECT_EQ((Style & WS_GROUP) != 0, Design.Id != TControlId::ciRadioButton2);

        const TFontDesign& FontDesign = Design.Font ? *Design.Font : FormFontDesign;
        LOGFONTW Font{};
        auto* Handle = reinterpret_cast<HFONT>(SendMessageW(Window, WM_GETFONT, 0, 0));
        ASSERT_TRUE(Handle);
        GetObjectW(Handle, sizeof Font, &Font);
        EXPECT_EQ(std::wstring(Font.lfFaceName), Utf8ToUtf16(FontDesign.Name));
        EXPECT_EQ(Font.lfHeight, -MulDiv(FontDesign.PointSize, Form->PixelsPerInch(), 72));
    }
    EXPECT_EQ(TextOf(Control(TControlId::ciButton1)), L"\u2022\u2022\u2022");
}

// The task bar and Alt+Tab show the window's big icon, the title bar its
// small one: both are the program's own from its resources, each at the size
// Windows asks for, where a window without them gets the system's default.
TEST_F(Win32Mainform, ProgramIconForTaskBarAndTitleBar) {
    const struct {
        WPARAM Which;
        int WidthMetric, HeightMetric;
        const char* Name;
    } Cases[] = {{ICON_BIG, SM_CXICON, SM_CYICON, "ICON_BIG"},
                 {ICON_SMALL, SM_CXSMICON, SM_CYSMICON, "ICON_SMALL"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto* Shown =
            reinterpret_cast<HICON>(SendMessageW(Form->Handle(), WM_GETICON, Case.Which, 0));
        ASSERT_TRUE(Shown);
        const int Width = GetSystemMetrics(Case.WidthMetric);
        const int Height = GetSystemMetrics(Case.HeightMetric);
        auto* Own = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                                  MAKEINTRESOURCEW(MGX_PROGRAM_ICON), IMAGE_ICON,
                                                  Width, Height, 0));
        ASSERT_TRUE(Own);
        const TIconPicture Expected = PictureOf(Own);
        DestroyIcon(Own);
        EXPECT_EQ(Expected.Width, Width);
        EXPECT_EQ(Expected.Height, Height);
        // The resource's picture is drawn, not empty.
        EXPECT_TRUE(std::any_of(Expected.Pixels.begin(), Expected.Pixels.end(),
                                [](std::uint32_t Pixel) { return Pixel >> 24 != 0; }));
        EXPECT_TRUE(PictureOf(Shown) == Expected);
    }
}

// Windows' fonts differ from the layout's in width (Wine's "MS Sans Serif"
// is wider, and more so at 150 %): no caption may be cut at its control's
// edge, and no label's line at its foot. The layout grows just as much as
// the widest of them needs, and with the pixels per inch at least, so at
// 96 with fonts as narrow as the layout's its rectangles stay the very
// numbers of the layout.
TEST_F(Win32Mainform, EveryCaptionFitsItsControl) {
    double Needed = Form->PixelsPerInch() / 96.0;
    const auto Require = [&Needed](int Size, int Room) {
        Needed = std::max(Needed, static_cast<double>(Size) / Room);
    };
    for (const TControlDesign& Design : ControlDesigns) {
        if (!Design.Caption)
            continue;
        SCOPED_TRACE(Design.Name);
        HWND Window = Control(Design.Id);
        RECT Client;
        GetClientRect(Window, &Client);
        const int Width = DrawnWidth(Window, Design);
        EXPECT_LE(Width, Client.right);
        Require(Width, Design.Rect.Width);
        if (Design.Kind == TControlKind::ckLabel) {
            HDC Canvas = GetDC(Window);
            const HGDIOBJ Before = SelectObject(
                Canvas, reinterpret_cast<HFONT>(SendMessageW(Window, WM_GETFONT, 0, 0)));
            TEXTMETRICW Metrics{};
            GetTextMetricsW(Canvas, &Metrics);
            SelectObject(Canvas, Before);
            ReleaseDC(Window, Canvas);
            EXPECT_LE(Metrics.tmHeight, Client.bottom);
            Require(Metrics.tmHeight, Design.Rect.Height);
        }
    }
    EXPECT_DOUBLE_EQ(Form->LayoutScale(), Needed);
}

TEST_F(Win32Mainform, ControlsHoldTheirStartStates) {
    EXPECT_EQ(TextOf(Control(TControlId::ciEdit1)), L"");
    EXPECT_EQ(TextOf(Control(TControlId::ciEdit2)), L"");
    EXPECT_EQ(TextOf(Control(TControlId::ciEdit3)), L";");
    EXPECT_FALSE(Checked(TControlId::ciRadioButton1));
    EXPECT_TRUE(Checked(TControlId::ciRadioButton2));
    for (const auto Box :
         {TControlId::ciCheckBox1, TControlId::ciCheckBox2, TControlId::ciCheckBox3})
        EXPECT_FALSE(Checked(Box));
    EXPECT_EQ(Focused(), TControlId::ciEdit1);
    EXPECT_EQ(SendMessageW(Control(TControlId::ciEdit3), EM_GETLIMITTEXT, 0, 0), 1);
    EXPECT_GT(SendMessageW(Control(TControlId::ciEdit1), EM_GETLIMITTEXT, 0, 0), 1000);
}

// A line break put into a field (a paste: Windows' own edit keeps a lone
// CR) leaves only what came before it, as in the Linux window.
TEST_F(Win32Mainform, AFieldKeepsThePastesFirstLine) {
    const struct {
        TControlId Edit;
        const wchar_t *Before, *Put, *After;
    } Cases[] = {
        {TControlId::ciEdit2, L"", L"C:\\ziel.txt\r", L"C:\\ziel.txt"},
        {TControlId::ciEdit1, L"ab", L"x\ry", L"axb"},
        {TControlId::ciEdit3, L"", L"\r", L""},
    };
    for (const auto& C : Cases) {
        HWND Edit = Control(C.Edit);
        SetWindowTextW(Edit, C.Before);
        SendMessageW(Edit, EM_SETSEL, 1, 1);
        SendMessageW(Edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(C.Put));
        Pump();
        EXPECT_EQ(TextOf(Edit), C.After) << static_cast<int>(C.Edit);
    }
}

TEST_F(Win32Mainform, GlyphsBesideTheText) {
    for (const auto Id : {TControlId::ciBitBtn1, TControlId::ciBitBtn2}) {
        auto* Glyph =
            reinterpret_cast<HICON>(SendMessageW(Control(Id), BM_GETIMAGE, IMAGE_ICON, 0));
        ASSERT_TRUE(Glyph);
        ICONINFO Info{};
        ASSERT_TRUE(GetIconInfo(Glyph, &Info));
        BITMAP Bits{};
        GetObjectW(Info.hbmColor, sizeof Bits, &Bits);
        // With the fonts, at the pixels per inch, however much the layout grows.
        const int Size = MulDiv(GlyphDesignSize, Form->PixelsPerInch(), 96);
        EXPECT_EQ(Bits.bmWidth, Size);
        EXPECT_EQ(Bits.bmHeight, Size);
        EXPECT_EQ(Bits.bmBitsPixel, 32);
        DeleteObject(Info.hbmColor);
        DeleteObject(Info.hbmMask);
        // A picture only, not instead of the text.
        EXPECT_EQ(StyleOf(Control(Id)) & (BS_ICON | BS_BITMAP), 0);
    }
}

// The glyphs as GlyphDesign.h describes them, at the size of the screen:
// ink on each stroke, and where it covers a pixel whole, the glyph's colour
// exactly.
TEST_F(Win32Mainform, GlyphsFromTheirDescription) {
    for (const auto Id : {TControlId::ciBitBtn1, TControlId::ciBitBtn2}) {
        SCOPED_TRACE(DesignOf(Id).Name);
        const TGlyphDesign* Design = GlyphDesignOf(DesignOf(Id).Kind);
        ASSERT_TRUE(Design);
        const TIconPicture Picture = PictureOf(
            reinterpret_cast<HICON>(SendMessageW(Control(Id), BM_GETIMAGE, IMAGE_ICON, 0)));
        ASSERT_GT(Picture.Width, 0);
        const std::uint32_t Colour = std::uint32_t{Design->Colour.Red} << 16 |
                                     std::uint32_t{Design->Colour.Green} << 8 | Design->Colour.Blue;
        int Whole = 0;
        for (const std::uint32_t Pixel : Picture.Pixels)
            if (Pixel >> 24 == 0xFF) {
                ++Whole;
                EXPECT_EQ(Pixel & 0xFFFFFF, Colour) << std::hex << Pixel;
            }
        EXPECT_GT(Whole, 0);
        const double Scale = static_cast<double>(Picture.Width) / GlyphDesignSize;
        for (const TGlyphStroke& Stroke : Design->Strokes)
            for (const double T : {0.0, 0.5, 1.0}) {
                const double X = Stroke.From.X + T * (Stroke.To.X - Stroke.From.X);
                const double Y = Stroke.From.Y + T * (Stroke.To.Y - Stroke.From.Y);
                const auto Column = static_cast<std::size_t>(X * Scale);
                const auto Row = static_cast<std::size_t>(Y * Scale);
                EXPECT_GT(Picture.Pixels[Row * Picture.Width + Column] >> 24, 200u)
                    << X << "," << Y;
            }
    }
}

// Tab walks the stops in order, with the radio pair's selected button as its
// one stop; Shift+Tab walks back.
TEST_F(Win32Mainform, TabOrderWithTheRadioPairAsOneStop) {
    for (const bool Radio1 : {false, true}) {
        SCOPED_TRACE(Radio1 ? "RadioButton1 selected" : "RadioButton2 selected");
        if (Radio1)
            SendMessageW(Control(TControlId::ciRadioButton1), BM_CLICK, 0, 0);
        Pump();
        const std::vector<TControlId> Stops = TabStops(Radio1);
        Focus(Stops.front());
        std::vector<TControlId> Walked{Focused()};
        for (std::size_t I = 1; I <= Stops.size(); ++I) {
            Key(WM_KEYDOWN, VK_TAB);
            Walked.push_back(Focused());
        }
        std::vector<TControlId> Expected = Stops;
        Expected.push_back(Stops.front());
        EXPECT_EQ(Walked, Expected);
        for (const TControlId Id : Stops) {
            HWND Back = GetNextDlgTabItem(Form->Handle(), Control(Id), TRUE);
            EXPECT_EQ(Back, Control(NextTabStop(Id, false, Radio1)));
        }
        EXPECT_EQ(Model->RadioButton1(), Radio1);
    }
}

// A screen reader names a field after the label just before it among the
// window's children: for every field that is its own label, whose caption
// (without the accelerator's "&" and the colon) is the field's name.
TEST_F(Win32Mainform, EveryFieldComesRightAfterTheLabelThatNamesIt) {
    const auto Plain = [](std::wstring Text) {
        std::erase(Text, L'&');
        while (!Text.empty() && (Text.back() == L' ' || Text.back() == L':'))
            Text.pop_back();
        return Text;
    };
    for (const TControlDesign& Design : ControlDesigns) {
        if (Design.Kind != TControlKind::ckEdit)
            continue;
        SCOPED_TRACE(Design.Name);
        HWND Before = GetWindow(Control(Design.Id), GW_HWNDPREV);
        ASSERT_NE(Before, nullptr);
        EXPECT_EQ(ClassOf(Before), L"Static");
        EXPECT_EQ(Plain(TextOf(Before)), Utf8ToUtf16(AccessibleTextOf(Design.Id).Name));
    }
}

TEST_F(Win32Mainform, KeyboardOfTheDialog) {
    // Arrows move within the radio pair and select.
    Focus(TControlId::ciRadioButton2);
    Key(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(Focused(), TControlId::ciRadioButton1);
    EXPECT_TRUE(Checked(TControlId::ciRadioButton1));
    EXPECT_FALSE(Checked(TControlId::ciRadioButton2));
    EXPECT_TRUE(Model->RadioButton1());
    Key(WM_KEYDOWN, VK_DOWN);
    EXPECT_TRUE(Checked(TControlId::ciRadioButton2));

    // Entering an edit from the keyboard selects its text, so a character
    // replaces the separator; a second finds no room.
    Focus(TControlId::ciRadioButton2);
    Key(WM_KEYDOWN, VK_TAB);
    ASSERT_EQ(Focused(), TControlId::ciEdit3);
    DWORD From = 9, To = 9;
    SendMessageW(Control(TControlId::ciEdit3), EM_GETSEL, reinterpret_cast<WPARAM>(&From),
                 reinterpret_cast<LPARAM>(&To));
    EXPECT_EQ(From, 0u);
    EXPECT_EQ(To, 1u);
    Key(WM_CHAR, L',');
    Key(WM_CHAR, L'.');
    EXPECT_EQ(TextOf(Control(TControlId::ciEdit3)), L",");

    // Alt+M goes to the member file; Alt+Z, whose label has no control, and
    // Z typed on a button do nothing.
    Focus(TControlId::ciCheckBox3);
    Key(WM_SYSCHAR, L'm');
    EXPECT_EQ(Focused(), TControlId::ciEdit1);
    Focus(TControlId::ciEdit3);
    Key(WM_SYSCHAR, L'z');
    EXPECT_EQ(Focused(), TControlId::ciEdit3);
    Focus(TControlId::ciBitBtn2);
    Key(WM_CHAR, L'z');
    EXPECT_EQ(Focused(), TControlId::ciBitBtn2);
    EXPECT_TRUE(IsWindow(Form->Handle()));

    // Space ticks a check box.
    Focus(TControlId::ciCheckBox2);
    Key(WM_KEYDOWN, VK_SPACE);
    Key(WM_KEYUP, VK_SPACE);
    EXPECT_TRUE(Checked(TControlId::ciCheckBox2));
    EXPECT_TRUE(Log.Calls.empty());
}

// Enter presses OK from an edit; the export's check answers and the window
// stays with every field as it was.
TEST_F(Win32Mainform, EnterPressesOKAndAStopKeepsTheFields) {
    Focus(TControlId::ciEdit2);
    SetWindowTextW(Control(TControlId::ciEdit2), L"");
    SendMessageW(Control(TControlId::ciCheckBox3), BM_CLICK, 0, 0);
    Key(WM_KEYDOWN, VK_RETURN);
    ASSERT_EQ(Log.Calls.size(), 1u);
    EXPECT_EQ(Log.Calls[0].Text,
              "Die Ziel-Datei muss einen anderen Namen tragen als die Quell-Datei!");
    EXPECT_TRUE(IsWindow(Form->Handle()));
    EXPECT_TRUE(Checked(TControlId::ciCheckBox3));
    EXPECT_EQ(TextOf(Control(TControlId::ciEdit3)), L";");
}

// Enter on a focused push button presses that one, not OK.
TEST_F(Win32Mainform, EnterOnButton1Browses) {
    Dialog->Answers = {"C:\\Daten\\MITGLIED.MGB", "D:\\Förderverein\\€.MGL"};
    Key(WM_KEYDOWN, VK_TAB);
    ASSERT_EQ(Focused(), TControlId::ciButton1);
    Key(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(TextOf(Control(TControlId::ciEdit1)), L"C:\\Daten\\MITGLIED.MGB");
    EXPECT_EQ(TextOf(Control(TControlId::ciEdit2)), L"C:\\Daten\\MITGLIED.MGB.TXT");
    // A second choice replaces both, also an Edit2 changed by hand.
    SetWindowTextW(Control(TControlId::ciEdit2), L"von Hand");
    SendMessageW(Control(TControlId::ciButton1), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(TextOf(Control(TControlId::ciEdit1)), L"D:\\Förderverein\\€.MGL");
    EXPECT_EQ(TextOf(Control(TControlId::ciEdit2)), L"D:\\Förderverein\\€.MGL.TXT");
    EXPECT_EQ(Dialog->Offered, (std::vector<std::string>{"", "C:\\Daten\\MITGLIED.MGB"}));
    EXPECT_TRUE(Log.Calls.empty());
    EXPECT_TRUE(IsWindow(Form->Handle()));
}

TEST_F(Win32Mainform, FailureBecomesTheErrorReportAndTheWindowStays) {
    Dialog->Failure = std::make_exception_ptr(EInOutError(ioReadBeyondEnd));
    SendMessageW(Control(TControlId::ciButton1), BM_CLICK, 0, 0);
    Pump();
    ASSERT_EQ(Log.Calls.size(), 1u);
    EXPECT_EQ(Log.Calls[0].Caption, "Mitgliederexport");
    EXPECT_EQ(Log.Calls[0].Style, TMessageBoxStyle::mbError);
    EXPECT_TRUE(IsWindow(Form->Handle()));
}

// Esc, Abbrechen and the system's close command all end without a message.
TEST_F(Win32Mainform, EscCancelAndCloseEndTheWindow) {
    const std::vector<std::pair<const char*, std::function<void()>>> Ways{
        {"Esc", [this] { Key(WM_KEYDOWN, VK_ESCAPE); }},
        {"Abbrechen",
         [this] {
             SendMessageW(Control(TControlId::ciBitBtn2), BM_CLICK, 0, 0);
             Pump();
         }},
        {"WM_CLOSE",
         [this] {
             PostMessageW(Form->Handle(), WM_CLOSE, 0, 0);
             Pump();
         }},
    };
    for (const auto& [Name, Press] : Ways) {
        SCOPED_TRACE(Name);
        if (!IsWindow(Form->Handle()))
            SetUp();
        Press();
        EXPECT_FALSE(IsWindow(Form->Handle()));
        EXPECT_TRUE(Log.Calls.empty());
    }
}

TEST_F(Win32Mainform, CompletedExportClosesTheWindow) {
    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / L"mgx-win32-window-test";
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    const std::filesystem::path Source = Folder / L"Mitglieder €.MGL";
    std::filesystem::copy_file(MGX_EXAMPLES "/MITGLIED.MGL", Source);
    SetWindowTextW(Control(TControlId::ciEdit1), Source.c_str());
    SetWindowTextW(Control(TControlId::ciEdit2), (Source.wstring() + L".TXT").c_str());
    SendMessageW(Control(TControlId::ciRadioButton1), BM_CLICK, 0, 0);
    SendMessageW(Control(TControlId::ciBitBtn1), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(Log.Calls.empty());
    EXPECT_FALSE(IsWindow(Form->Handle()));
    std::ifstream Written(std::filesystem::path(Source.wstring() + L".TXT"), std::ios::binary);
    const std::string Text{std::istreambuf_iterator<char>(Written), {}};
    EXPECT_EQ(Text.rfind("Nachname;Vorname;", 0), 0u) << Text.substr(0, 40);
    Written.close();
    std::filesystem::remove_all(Folder);
}

TEST(Win32Dialogs, MessageBoxFlagsPerStyle) {
    const std::vector<std::pair<TMessageBoxStyle, UINT>> Cases{
        {TMessageBoxStyle::mbOK, MB_OK},
        {TMessageBoxStyle::mbWarning, MB_OK | MB_ICONWARNING},
        {TMessageBoxStyle::mbWarningYesNo, MB_YESNO | MB_ICONWARNING},
        {TMessageBoxStyle::mbError, MB_OK | MB_ICONERROR},
    };
    for (const auto& [Style, Flags] : Cases)
        EXPECT_EQ(MessageBoxFlags(Style), Flags) << static_cast<int>(Style);
}

TEST(Win32Dialogs, OpenDialogFilterAndOptions) {
    EXPECT_EQ(TOpenDialogWin32::Filter(), std::wstring(L"Mitglieder-Dateien\0*.MGL;*.MGB\0", 32));
    EXPECT_EQ(TOpenDialogWin32::Flags(),
              static_cast<DWORD>(OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                                 OFN_FILEMUSTEXIST | OFN_ENABLESIZING));
}

} // namespace

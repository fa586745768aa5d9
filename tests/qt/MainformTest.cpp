// The main window on Qt's offscreen platform: what is Qt's own, the layout,
// fonts, keys, focus, drawing, the widgets bound to the form, the dialogs and
// the application's last line of defence. What the window does is the form's,
// tested without a toolkit in tests/form.
#include "Application.h"
#include "CharacterLimit.h"
#include "FakeOpenDialog.h"
#include "FileOpenDialog.h"
#include "FormFonts.h"
#include "GlyphDesign.h"
#include "Glyphs.h"
#include "InOutError.h"
#include "MainformBinding.h"
#include "MessageBoxLog.h"
#include "QtMessageBox.h"
#include "TextExport.h"
#include "UMainform.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

bool WriteAll(const QString& FileName, const QByteArray& Bytes) {
    QFile File(FileName);
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}

QString ControlText(const QWidget* Control) {
    if (const auto* Edit = qobject_cast<const QLineEdit*>(Control))
        return Edit->text();
    if (const auto* Button = qobject_cast<const QAbstractButton*>(Control))
        return Button->text();
    if (const auto* Label = qobject_cast<const QLabel*>(Control))
        return Label->text();
    return {};
}

// The columns of a rendered widget that hold ink (pixels darker than the
// background), and the rows.
struct TInk {
    int Left = -1, Right = -1, Top = -1, Bottom = -1;
};

TInk InkOf(const QImage& Image, QRect Area) {
    TInk Ink;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (qGray(Image.pixel(X, Y)) < 128) {
                Ink.Left = Ink.Left < 0 ? X : std::min(Ink.Left, X);
                Ink.Right = std::max(Ink.Right, X);
                Ink.Top = Ink.Top < 0 ? Y : std::min(Ink.Top, Y);
                Ink.Bottom = std::max(Ink.Bottom, Y);
            }
    return Ink;
}

} // namespace

class TMainformTest : public QObject {
    Q_OBJECT
public:
    TMainformTest(TMessageLog& Log, TApplication& App) : FLog(Log), FApp(App) {}

private:
    TMessageLog& FLog;
    TApplication& FApp;
    std::unique_ptr<TMainform> Form;
    TFakeOpenDialog* Dialog = nullptr; // owned by Form
    std::unique_ptr<QTemporaryDir> Folder;

    void Show() {
        Form->show();
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    }

    QWidget* Control(const QString& Name) {
        auto* Found = Form->findChild<QWidget*>(Name);
        if (!Found)
            qWarning("kein Steuerelement %s", qPrintable(Name));
        return Found;
    }

    QString InFolder(const QString& Name) const { return Folder->filePath(Name); }

    // Member files without members: enough to pass the checks.
    void MakeMemberFiles() {
        QVERIFY(WriteAll(InFolder("MITGLIED.MGB"), {}));
        QVERIFY(WriteAll(InFolder("MITGLIED.MGL"), {}));
    }

    struct TFields {
        QString Edit1, Edit2, Edit3;
        bool Radio1, Check1, Check2, Check3;
    };
    TFields Fields() const {
        return {Form->Edit1.text(),          Form->Edit2.text(),
                Form->Edit3.text(),          Form->RadioButton1.isChecked(),
                Form->CheckBox1.isChecked(), Form->CheckBox2.isChecked(),
                Form->CheckBox3.isChecked()};
    }
    void VerifyFields(const TFields& Expected) {
        const TFields Now = Fields();
        QCOMPARE(Now.Edit1, Expected.Edit1);
        QCOMPARE(Now.Edit2, Expected.Edit2);
        QCOMPARE(Now.Edit3, Expected.Edit3);
        QCOMPARE(Now.Radio1, Expected.Radio1);
        QCOMPARE(Form->RadioButton2.isChecked(), !Expected.Radio1);
        QCOMPARE(Now.Check1, Expected.Check1);
        QCOMPARE(Now.Check2, Expected.Check2);
        QCOMPARE(Now.Check3, Expected.Check3);
    }

private slots:
    void init() {
        FLog.Calls.clear();
        FLog.Answer = false;
        auto Fake = std::make_unique<TFakeOpenDialog>();
        Dialog = Fake.get();
        Form = std::make_unique<TMainform>(FLog.Box(), std::move(Fake));
        Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(Folder->isValid());
    }

    void cleanup() {
        Form.reset();
        Folder.reset();
    }

    void startState() {
        Show();
        QCOMPARE(Form->windowTitle(), QStringLiteral("Tolmarix-Mitgliederdatei exportieren"));
        VerifyFields({"", "", ";", false, false, false, false});
        QCOMPARE(QApplication::focusWidget(), &Form->Edit1);
        // OK at once: both names are empty, hence equal.
        QTest::keyClick(&Form->Edit1, Qt::Key_Return);
        QCOMPARE(FLog.Calls.size(), std::size_t(1));
        QCOMPARE(
            FLog.Calls[0].Text,
            std::string("Die Ziel-Datei muss einen anderen Namen tragen als die Quell-Datei!"));
        QCOMPARE(FLog.Calls[0].Caption, std::string("Warnung!"));
        QVERIFY(FLog.Calls[0].Style == TMessageBoxStyle::mbOK);
        QVERIFY(Form->isVisible());
    }

    void window() {
        QVERIFY2(QFontInfo(Form->font()).family() == "MS Sans Serif",
                 "\"MS Sans Serif\" fehlt: Paket fonts-wine installieren");
        QCOMPARE(QFontInfo(Form->font()).pixelSize(), 13); // character height 11 + leading 2
        QCOMPARE(Form->Scale(), 1.0);
        QCOMPARE(Form->size(), QSize(377, 249));
        QCOMPARE(Form->minimumSize(), QSize(377, 249));
        QCOMPARE(Form->maximumSize(), QSize(377, 249));
        QCOMPARE(Form->pos(), QPoint(192, 107));
        const Qt::WindowFlags Flags = Form->windowFlags();
        QVERIFY(Flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(Flags.testFlag(Qt::WindowTitleHint));
        for (Qt::WindowType Absent : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            QVERIFY(!Flags.testFlag(Absent));
        QCOMPARE(Form->backgroundRole(), QPalette::Button);
        QVERIFY(!Form->windowIcon().isNull());
        QCOMPARE(Form->Button1.font().family(), QStringLiteral("Arial"));
        QCOMPARE(Form->Button1.font().pointSize(), 10);
        // One character, counted whole (two UTF-16 units at most).
        const auto* Limit = qobject_cast<const TCharacterLimit*>(Form->Edit3.validator());
        QVERIFY(Limit);
        QCOMPARE(Form->Edit3.maxLength(), Limit->MaxUnits());
        QCOMPARE(Limit->MaxUnits(), 2);
        QVERIFY(Form->BitBtn1.isDefault());
        // The declared order of the controls is the order of the children.
        QStringList Declared;
        for (QObject* Child : Form->children())
            if (Child->isWidgetType())
                Declared << Child->objectName();
        QStringList Laid;
        for (const TControlDesign& Design : ControlDesigns)
            Laid << QString::fromUtf8(Design.Name);
        QCOMPARE(Declared, Laid);
    }

    // Every control as laid out, walked from the layout itself: at 96 pixels
    // per inch with "MS Sans Serif" its rectangle unscaled, and its caption,
    // or for an edit the form's text at start.
    void layout_data() {
        QTest::addColumn<int>("id");
        for (const TControlDesign& Design : ControlDesigns)
            QTest::newRow(Design.Name) << static_cast<int>(Design.Id);
    }
    void layout() {
        QFETCH(int, id);
        const TControlDesign& Design = DesignOf(static_cast<TControlId>(id));
        QWidget* Found = Control(QString::fromUtf8(Design.Name));
        QVERIFY(Found);
        const TDesignRect& R = Design.Rect;
        QCOMPARE(Found->geometry(), QRect(R.Left, R.Top, R.Width, R.Height));
        QString Text;
        if (Design.Caption)
            Text = QString::fromUtf8(Design.Caption);
        for (const TControlBinding& Binding : ControlBindings)
            if (Binding.Id == Design.Id && Binding.Text)
                Text = QString::fromStdString(Form->Model().*Binding.Text);
        QCOMPARE(ControlText(Found), Text);
    }

    // With "MS Sans Serif" the layout's own widths come out: the label of
    // the separator is as wide as its text.
    void labelWidthsMatchFont() {
        for (const TAccelLabel* Label : {&Form->Label1, &Form->Label2, &Form->Label3})
            QCOMPARE(Label->fontMetrics().horizontalAdvance(Label->DisplayText()),
                     Form->DesignRect(Label).width());
    }

    void glyphs_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("OK") << "BitBtn1" << QColor(Qt::green);
        QTest::newRow("Abbrechen") << "BitBtn2" << QColor(Qt::red);
    }
    void glyphs() {
        QFETCH(QString, button);
        QFETCH(QColor, colour);
        auto* Button = qobject_cast<QPushButton*>(Control(button));
        QVERIFY(Button);
        QCOMPARE(Button->iconSize(), QSize(18, 18));
        const QImage Normal = Button->icon().pixmap(QSize(18, 18), QIcon::Normal).toImage();
        const QImage Disabled = Button->icon().pixmap(QSize(18, 18), QIcon::Disabled).toImage();
        QCOMPARE(Normal.size(), QSize(18, 18));
        int Coloured = 0, ColouredWhenDisabled = 0, InkWhenDisabled = 0;
        for (int Y = 0; Y < 18; ++Y)
            for (int X = 0; X < 18; ++X) {
                const QColor N = Normal.pixelColor(X, Y);
                const int Own = colour == Qt::green ? N.green() : N.red();
                const int Other = colour == Qt::green ? N.red() : N.green();
                if (N.alpha() > 200 && Own > 100 && Other < 60)
                    ++Coloured;
                const QColor D = Disabled.pixelColor(X, Y);
                if (D.alpha() > 200) {
                    ++InkWhenDisabled;
                    if (D.saturation() > 20)
                        ++ColouredWhenDisabled;
                }
            }
        // Drawn for finer screens too, not blown up from 18 pixels.
        for (const QSize Fine : {QSize(36, 36), QSize(54, 54)})
            QVERIFY(Button->icon().availableSizes().contains(Fine));
        QVERIFY2(Coloured >= 20, "the glyph is not in its colour");
        QVERIFY2(InkWhenDisabled >= 20, "no greyed glyph");
        QCOMPARE(ColouredWhenDisabled, 0);
    }

    // The glyphs as GlyphDesign.h describes them, at every ratio they are
    // drawn for: the ink lies on each stroke, and where it covers a pixel
    // whole it has the glyph's colour exactly.
    void glyphsFromTheirDescription_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("OK") << "BitBtn1";
        QTest::newRow("Abbrechen") << "BitBtn2";
    }
    void glyphsFromTheirDescription() {
        QFETCH(QString, button);
        auto* Button = qobject_cast<QPushButton*>(Control(button));
        QVERIFY(Button);
        const TGlyphDesign* Design = nullptr;
        for (const TControlDesign& Control : ControlDesigns)
            if (button == QString::fromUtf8(Control.Name))
                Design = GlyphDesignOf(Control.Kind);
        QVERIFY(Design);
        const QColor Colour(Design->Colour.Red, Design->Colour.Green, Design->Colour.Blue);
        for (const int Ratio : {1, 2, 3}) {
            const int Size = GlyphDesignSize * Ratio;
            const QImage Image =
                Button->icon()
                    .pixmap(QSize(GlyphDesignSize, GlyphDesignSize), static_cast<qreal>(Ratio))
                    .toImage()
                    .convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(Image.size(), QSize(Size, Size));
            int Whole = 0;
            for (int Y = 0; Y < Size; ++Y)
                for (int X = 0; X < Size; ++X)
                    if (qAlpha(Image.pixel(X, Y)) == 255) {
                        ++Whole;
                        QCOMPARE(Image.pixelColor(X, Y), Colour);
                    }
            QVERIFY(Whole > 0);
            for (const TGlyphStroke& Stroke : Design->Strokes)
                for (const double T : {0.0, 0.5, 1.0}) {
                    const double X = Stroke.From.X + T * (Stroke.To.X - Stroke.From.X);
                    const double Y = Stroke.From.Y + T * (Stroke.To.Y - Stroke.From.Y);
                    QVERIFY2(qAlpha(Image.pixel(static_cast<int>(X * Ratio),
                                                static_cast<int>(Y * Ratio))) > 200,
                             qPrintable(QString("%1,%2 at %3x").arg(X).arg(Y).arg(Ratio)));
                }
        }
    }

    // Every caption fits its control, with the laid-out font and with the
    // fallback at the same and at a larger character height.
    void noCaptionClipped_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("scaled");
        QTest::newRow("MS Sans Serif") << "MS Sans Serif" << 13 << false;
        QTest::newRow("Liberation Sans 11") << "Liberation Sans" << 11 << true;
        QTest::newRow("Liberation Sans 16") << "Liberation Sans" << 16 << true;
    }
    void noCaptionClipped() {
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(bool, scaled);
        QFont Font(family);
        Font.setPixelSize(pixels);
        Form->ApplyFonts(Font, QFont("Arial", 10));
        QCOMPARE(Form->Scale() > 1.0, scaled);
        QCOMPARE(Form->size(), QSize(qRound(377 * Form->Scale()), qRound(249 * Form->Scale())));
        for (const TAccelLabel* Label : {&Form->Label1, &Form->Label2, &Form->Label3})
            QVERIFY2(Label->fontMetrics().horizontalAdvance(Label->DisplayText()) <= Label->width(),
                     qPrintable(Label->objectName()));
        for (const QAbstractButton* Box : std::initializer_list<const QAbstractButton*>{
                 &Form->RadioButton1, &Form->RadioButton2, &Form->CheckBox1, &Form->CheckBox2,
                 &Form->CheckBox3})
            QVERIFY2(Box->sizeHint().width() <= Box->width(), qPrintable(Box->objectName()));
        for (const QPushButton* Button : {&Form->Button1, &Form->BitBtn1, &Form->BitBtn2}) {
            const int Glyph = Button->icon().isNull() ? 0 : 18 + 4;
            QVERIFY2(Button->fontMetrics().horizontalAdvance(Button->text()) + Glyph + 4 <=
                         Button->width(),
                     qPrintable(Button->objectName()));
        }
        // Controls keep their order and do not overlap after scaling.
        QVERIFY(Form->Edit1.geometry().right() < Form->Button1.geometry().left());
        QVERIFY(Form->Label3.geometry().right() < Form->Edit3.geometry().left());
        QVERIFY(Form->BitBtn1.geometry().right() < Form->BitBtn2.geometry().left());
        QVERIFY(Form->CheckBox1.geometry().bottom() < Form->BitBtn1.geometry().top());
    }

    // The accelerator letter is underlined and no "&" is drawn, also for
    // "&Ziel-Datei:", which has no control to focus.
    void acceleratorsShown_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("Label1") << "Label1";
        QTest::newRow("Label2") << "Label2";
    }
    void acceleratorsShown() {
        QFETCH(QString, label);
        auto* Label = qobject_cast<TAccelLabel*>(Control(label));
        QVERIFY(Label);
        QImage Image(Label->size(), QImage::Format_RGB32);
        Image.fill(Qt::white);
        Label->render(&Image);
        const QFontMetrics Metrics = Label->fontMetrics();
        const TInk Ink = InkOf(Image, Image.rect());
        QVERIFY(Ink.Right >= 0);
        // A literal "&" would make the ink wider than the text without it.
        QVERIFY(Ink.Right < Metrics.horizontalAdvance(Label->DisplayText()));
        // The underline: a row below the baseline inked across the first letter.
        const int FirstLetter = Metrics.horizontalAdvance(Label->DisplayText().left(1));
        const TInk Under = InkOf(
            Image, QRect(0, Metrics.ascent(), FirstLetter, Label->height() - Metrics.ascent()));
        QVERIFY2(Under.Right - Under.Left >= FirstLetter - 3, "the accelerator is not underlined");
    }

    void tabOrder_data() {
        QTest::addColumn<bool>("firstRadio");
        QTest::addColumn<QStringList>("stops");
        const QStringList Before{"Edit1", "Button1", "Edit2"};
        const QStringList After{"Edit3",   "CheckBox1", "BitBtn1",
                                "BitBtn2", "CheckBox2", "CheckBox3"};
        QTest::newRow("RadioButton2 selected")
            << false << Before + QStringList{"RadioButton2"} + After;
        QTest::newRow("RadioButton1 selected")
            << true << Before + QStringList{"RadioButton1"} + After;
    }
    void tabOrder() {
        QFETCH(bool, firstRadio);
        QFETCH(QStringList, stops);
        Show();
        if (firstRadio) {
            // By mouse: the clicked button takes the focus, then leave it.
            QTest::mouseClick(&Form->RadioButton1, Qt::LeftButton, {}, QPoint(6, 8));
            QVERIFY(Form->RadioButton1.isChecked());
            Form->Edit1.setFocus(Qt::MouseFocusReason);
        }
        QStringList Forward{QApplication::focusWidget()->objectName()};
        for (int I = 1; I <= stops.size(); ++I) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Forward << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(Forward, stops + QStringList{stops.first()});
        QStringList Backward{QApplication::focusWidget()->objectName()};
        for (int I = 1; I <= stops.size(); ++I) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            Backward << QApplication::focusWidget()->objectName();
        }
        QStringList Reversed{stops.first()};
        for (qsizetype I = stops.size() - 1; I >= 0; --I)
            Reversed << stops[I];
        QCOMPARE(Backward, Reversed);
    }

    void arrowsMoveTheSelection() {
        Show();
        Form->RadioButton2.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&Form->RadioButton2, Qt::Key_Up);
        QVERIFY(Form->RadioButton1.isChecked());
        QVERIFY(!Form->RadioButton2.isChecked());
        QCOMPARE(QApplication::focusWidget(), &Form->RadioButton1);
        QTest::keyClick(&Form->RadioButton1, Qt::Key_Down);
        QVERIFY(Form->RadioButton2.isChecked());
        QCOMPARE(QApplication::focusWidget(), &Form->RadioButton2);
        QVERIFY(FLog.Calls.empty());
    }

    void keyboardEntrySelectsText() {
        Show();
        Form->Edit2.setText("ziel.txt");
        QTest::keyClick(&Form->Edit1, Qt::Key_Tab);
        QTest::keyClick(&Form->Button1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &Form->Edit2);
        QCOMPARE(Form->Edit2.selectedText(), QStringLiteral("ziel.txt"));
        QTest::keyClick(&Form->Edit2, Qt::Key_Tab);
        QTest::keyClick(&Form->RadioButton2, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &Form->Edit3);
        QCOMPARE(Form->Edit3.selectedText(), QStringLiteral(";"));
        QTest::keyClicks(&Form->Edit3, ",");
        QCOMPARE(Form->Edit3.text(), QStringLiteral(","));
    }

    void edit3TakesOneCharacter() {
        Show();
        Form->Edit3.setFocus(Qt::TabFocusReason);
        QTest::keyClicks(&Form->Edit3, "|#+");
        QCOMPARE(Form->Edit3.text(), QStringLiteral("|"));
        Form->Edit3.clear();
        Form->Edit3.insert(QStringLiteral("abc")); // as a paste does
        QCOMPARE(Form->Edit3.text(), QStringLiteral("a"));
    }

    // A paste keeps its first line, as a one-line edit of Windows does: a
    // name copied with its line end, a line break pasted as the separator.
    void pasteKeepsItsFirstLine_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        const struct {
            const char *Row, *Edit, *Before, *Pasted, *After;
        } Rows[] = {
            {"a name with its line end", "Edit2", "", "/tmp/z.txt\n", "/tmp/z.txt"},
            {"two lines into a name", "Edit1", "ab", "x\r\ny", "axb"},
            {"a line break as the separator", "Edit3", "", "\n", ""},
            {"a CR before the separator", "Edit3", "", "\r|", ""},
        };
        for (const auto& R : Rows)
            QTest::newRow(R.Row) << QString(R.Edit) << QString(R.Before) << QString(R.Pasted)
                                 << QString(R.After);
    }
    void pasteKeepsItsFirstLine() {
        QFETCH(QString, edit);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        Show();
        auto* Edit = Form->findChild<QLineEdit*>(edit);
        QVERIFY(Edit);
        Edit->setText(before);
        Edit->setCursorPosition(static_cast<int>(before.size() / 2));
        Edit->insert(pasted); // as a paste does
        QCOMPARE(Edit->text(), after);
    }

    void altMFocusesEdit1() {
        Show();
        Form->Edit1.setText("quelle.mgl");
        Form->CheckBox1.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&Form->CheckBox1, Qt::Key_M, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), &Form->Edit1);
        QCOMPARE(Form->Edit1.selectedText(), QStringLiteral("quelle.mgl"));
        QVERIFY(!Form->CheckBox1.isChecked());
    }

    // Enter presses the focused push button, and OK everywhere else; Esc is
    // Abbrechen wherever the focus is.
    void keys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pressed");
        const struct {
            const char* Focus;
            Qt::Key Key;
            const char* Pressed;
        } Rows[] = {
            {"Edit1", Qt::Key_Return, "OK"},         {"Edit2", Qt::Key_Enter, "OK"},
            {"Edit3", Qt::Key_Return, "OK"},         {"RadioButton2", Qt::Key_Return, "OK"},
            {"CheckBox1", Qt::Key_Return, "OK"},     {"CheckBox3", Qt::Key_Return, "OK"},
            {"Button1", Qt::Key_Return, "Browse"},   {"BitBtn1", Qt::Key_Return, "OK"},
            {"BitBtn2", Qt::Key_Return, "Cancel"},   {"BitBtn2", Qt::Key_Enter, "Cancel"},
            {"Edit1", Qt::Key_Escape, "Cancel"},     {"Button1", Qt::Key_Escape, "Cancel"},
            {"CheckBox2", Qt::Key_Escape, "Cancel"}, {"BitBtn1", Qt::Key_Escape, "Cancel"},
        };
        for (const auto& Row : Rows)
            QTest::addRow("%s %s", Row.Focus,
                          QKeySequence(Row.Key).toString().toLatin1().constData())
                << Row.Focus << int(Row.Key) << Row.Pressed;
    }
    void keys() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, pressed);
        Show();
        // Walk there with Tab, as a user does, so the buttons see the focus come.
        QWidget* Target = Control(focus);
        for (int I = 0; I < 12 && QApplication::focusWidget() != Target; ++I)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Target);
        QTest::keyClick(Target, Qt::Key(key));
        // OK with empty names stops at the first check with its message.
        QCOMPARE(FLog.Calls.size(), std::size_t(pressed == "OK" ? 1 : 0));
        QCOMPARE(Dialog->Offered.size(), std::size_t(pressed == "Browse" ? 1 : 0));
        QCOMPARE(Form->isVisible(), pressed != "Cancel");
    }

    void closeRequestIsCancel() {
        Show();
        Form->Edit1.setText(InFolder("MITGLIED.MGL"));
        Form->Edit2.setText(InFolder("ziel.txt"));
        MakeMemberFiles();
        QVERIFY(Form->windowHandle()->close());
        QVERIFY(!Form->isVisible());
        QVERIFY(FLog.Calls.empty());
        QVERIFY(!QFile::exists(InFolder("ziel.txt")));
    }

    // Button1 reaches the form, and the widgets show what it proposes.
    void browseShowsTheChoice() {
        Show();
        Dialog->Answers = {"/daten/MITGLIED.MGB", std::nullopt};
        Form->Edit2.setText(QStringLiteral("/tmp/von-hand.csv"));
        QTest::mouseClick(&Form->Button1, Qt::LeftButton);
        QCOMPARE(Form->Edit1.text(), QStringLiteral("/daten/MITGLIED.MGB"));
        QCOMPARE(Form->Edit2.text(), QStringLiteral("/daten/MITGLIED.MGB.TXT"));
        QCOMPARE(Form->Model().Edit2, std::string("/daten/MITGLIED.MGB.TXT"));
        QTest::mouseClick(&Form->Button1, Qt::LeftButton);
        QCOMPARE(Form->Edit1.text(), QStringLiteral("/daten/MITGLIED.MGB"));
        QCOMPARE(Dialog->Offered, (std::vector<std::string>{"", "/daten/MITGLIED.MGB"}));
        QVERIFY(FLog.Calls.empty());
    }

    void openDialogSettings() {
        MakeMemberFiles();
        TFileOpenDialog Real;
        Real.SetFileName(InFolder("MITGLIED.MGB").toStdString());
        const auto Dialog = Real.MakeDialog();
        QCOMPARE(Dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(Dialog->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(Dialog->defaultSuffix(), QStringLiteral("MGL"));
        QVERIFY(Dialog->isSizeGripEnabled());
        QVERIFY(Dialog->testOption(QFileDialog::HideNameFilterDetails));
        QCOMPARE(Dialog->nameFilters().size(), 1);
        QVERIFY(Dialog->nameFilters().first().startsWith("Mitglieder-Dateien ("));
        // Qt's own texts of the dialog are German too.
        auto* Buttons = Dialog->findChild<QDialogButtonBox*>();
        QVERIFY(Buttons);
        QVERIFY(Buttons->button(QDialogButtonBox::Open));
        QVERIFY2(Buttons->button(QDialogButtonBox::Open)->text() != "&Open",
                 "Qt's German texts missing: install qt6-translations-l10n");
        QVERIFY(Buttons->button(QDialogButtonBox::Cancel));
        QCOMPARE(Buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        // The previous choice is offered again.
        QCOMPARE(Dialog->selectedFiles(), QStringList{InFolder("MITGLIED.MGB")});
    }

    // The patterns match member files in any letter case on a file system
    // that tells letter case apart, and nothing else.
    void openDialogFilterIgnoresCase_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        for (const char* Name : {"MITGLIED.MGL", "mitglied.mgl", "Verein.Mgb", "a.MGB", "x.mGl"})
            QTest::newRow(Name) << Name << true;
        for (const char* Name : {"MITGLIED.BTR", "liste.txt", "MITGLIED.MGB.TXT", "MGL", "a.MG"})
            QTest::newRow(Name) << Name << false;
    }
    void openDialogFilterIgnoresCase() {
        QFETCH(QString, name);
        QFETCH(bool, listed);
        const QRegularExpression Inner(QStringLiteral("\\(([^)]*)\\)"));
        const auto Match = Inner.match(MemberFileFilter());
        QVERIFY(Match.hasMatch());
        bool Listed = false;
        for (const QString& Pattern : Match.captured(1).split(' ', Qt::SkipEmptyParts))
            Listed =
                Listed ||
                QRegularExpression::fromWildcard(Pattern, Qt::CaseSensitive).match(name).hasMatch();
        QCOMPARE(Listed, listed);
    }

    // Every widget writes its own field of the form, which OK exports; after
    // a stop at a check the widgets still show what the user left.
    void widgetsBindToTheForm_data() {
        QTest::addColumn<bool>("fieldNames");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("rateName");
        QTest::addColumn<bool>("rateAmount");
        QTest::addColumn<QString>("separator");
        QTest::newRow("defaults") << false << false << false << false << ";";
        QTest::newRow("field names") << true << false << false << false << ";";
        QTest::newRow("paid") << false << true << false << false << ";";
        QTest::newRow("rate name") << false << false << true << false << ";";
        QTest::newRow("rate amount") << false << false << false << true << ";";
        QTest::newRow("all, tab") << true << true << true << true << "\t";
        QTest::newRow("euro sign") << true << true << false << false << QString::fromUtf8("€");
    }
    void widgetsBindToTheForm() {
        QFETCH(bool, fieldNames);
        QFETCH(bool, paid);
        QFETCH(bool, rateName);
        QFETCH(bool, rateAmount);
        QFETCH(QString, separator);
        Show();
        Form->Edit1.setText(InFolder("FEHLT.MGL"));
        Form->Edit2.setText(InFolder("ziel.txt"));
        Form->Edit3.setText(separator);
        (fieldNames ? Form->RadioButton1 : Form->RadioButton2).setChecked(true);
        Form->CheckBox1.setChecked(paid);
        Form->CheckBox2.setChecked(rateName);
        Form->CheckBox3.setChecked(rateAmount);
        const TFields Entered = Fields();
        const TExportOptions Options = Form->Model().ExportOptions();
        QCOMPARE(Options.SourceFileName, InFolder("FEHLT.MGL").toStdString());
        QCOMPARE(Options.TargetFileName, InFolder("ziel.txt").toStdString());
        QCOMPARE(Options.Separator, separator.toStdString());
        QCOMPARE(Options.WithFieldNames, fieldNames);
        QCOMPARE(Options.WithPaid, paid);
        QCOMPARE(Options.WithRateName, rateName);
        QCOMPARE(Options.WithRateAmount, rateAmount);
        QTest::mouseClick(&Form->BitBtn1, Qt::LeftButton);
        QCOMPARE(FLog.Calls.size(), std::size_t(1));
        QCOMPARE(FLog.Calls[0].Text, std::string("Die angegebene Quelldatei existiert nicht!"));
        QVERIFY(Form->isVisible());
        VerifyFields(Entered);
    }

    // A completed export closes the window.
    void completedExportCloses() {
        MakeMemberFiles();
        Show();
        Form->Edit1.setText(InFolder("MITGLIED.MGL"));
        Form->Edit2.setText(InFolder("ziel.txt"));
        Form->RadioButton1.setChecked(true);
        QTest::mouseClick(&Form->BitBtn1, Qt::LeftButton);
        QVERIFY(FLog.Calls.empty());
        QVERIFY(!Form->isVisible());
        QVERIFY(QFile::exists(InFolder("ziel.txt")));
    }

    // An input/output failure goes to the application's error report; the
    // window stays open with its fields.
    void ioFailureIsReported() {
        MakeMemberFiles();
        Show();
        Form->Edit1.setText(InFolder("MITGLIED.MGL"));
        Form->Edit2.setText(InFolder("fehlt/ziel.txt"));
        Form->CheckBox1.setChecked(true);
        const TFields Entered = Fields();
        QTest::mouseClick(&Form->BitBtn1, Qt::LeftButton);
        QCOMPARE(FLog.Calls.size(), std::size_t(1));
        QCOMPARE(FLog.Calls[0].Text,
                 "Zieldatei \"" + InFolder("fehlt/ziel.txt").toStdString() +
                     "\": Der Ordner, in dem die Ziel-Datei liegen soll, existiert nicht.");
        QCOMPARE(FLog.Calls[0].Caption, std::string("mgx-qt-test"));
        QVERIFY(FLog.Calls[0].Style == TMessageBoxStyle::mbError);
        QVERIFY(Form->isVisible());
        VerifyFields(Entered);
    }

    void errorReport_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("shown");
        // The texts of every failure are the form's (tests/form); here only
        // that the application reports what escapes an event.
        QTest::newRow("file not found") << ENOENT << ""
                                        << "Datei nicht gefunden.";
        QTest::newRow("ends in umlaut")
            << 0 << QString::fromUtf8("Datenträger") << QString::fromUtf8("Datenträger.");
    }
    void errorReport() {
        QFETCH(int, code);
        QFETCH(QString, what);
        QFETCH(QString, shown);
        // Raised out of an event's handling, as the export raises it out of OK.
        class TFailing : public QObject {
        public:
            int Code;
            std::string What;
            bool event(QEvent* Event) override {
                if (Event->type() != QEvent::User)
                    return QObject::event(Event);
                if (What.empty())
                    throw EInOutError(Code);
                throw std::runtime_error(What);
            }
        } Failing;
        Failing.Code = code;
        Failing.What = what.toStdString();
        QEvent Event(QEvent::User);
        QCoreApplication::sendEvent(&Failing, &Event);
        QCOMPARE(FLog.Calls.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(FLog.Calls[0].Text), shown);
        QCOMPARE(FLog.Calls[0].Caption, FApp.Title());
        QCOMPARE(FApp.Title(), std::string("mgx-qt-test"));
        QVERIFY(FLog.Calls[0].Style == TMessageBoxStyle::mbError);
    }

    void messageBoxStyles_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("mbOK") << int(TMessageBoxStyle::mbOK) << int(QMessageBox::NoIcon)
                              << QStringList{"OK"};
        QTest::newRow("mbWarning")
            << int(TMessageBoxStyle::mbWarning) << int(QMessageBox::Warning) << QStringList{"OK"};
        QTest::newRow("mbWarningYesNo") << int(TMessageBoxStyle::mbWarningYesNo)
                                        << int(QMessageBox::Warning) << QStringList{"Ja", "Nein"};
        QTest::newRow("mbError") << int(TMessageBoxStyle::mbError) << int(QMessageBox::Critical)
                                 << QStringList{"OK"};
    }
    void messageBoxStyles() {
        QFETCH(int, style);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        const auto Box = MakeMessageBox("Text mit Ä", "Überschrift", TMessageBoxStyle(style));
        QCOMPARE(Box->text(), QString::fromUtf8("Text mit Ä"));
        QCOMPARE(Box->windowTitle(), QString::fromUtf8("Überschrift"));
        QCOMPARE(int(Box->icon()), icon);
        QCOMPARE(Box->windowModality(), Qt::ApplicationModal);
        QStringList Texts;
        for (QAbstractButton* Button : Box->buttons())
            Texts << Button->text();
        Texts.sort();
        QStringList Sorted = buttons;
        Sorted.sort();
        QCOMPARE(Texts, Sorted);
        QCOMPARE(Box->defaultButton()->text(), buttons.first());
    }

    // The real box is modal for the whole program and answers true only for "Ja".
    void messageBoxAnswer_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Ja") << "Ja" << true;
        QTest::newRow("Nein") << "Nein" << false;
    }
    void messageBoxAnswer() {
        QFETCH(QString, press);
        QFETCH(bool, answer);
        Show();
        bool Modal = false;
        QTimer::singleShot(0, this, [&] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(Box);
            Modal = Box->isVisible() && Box->windowModality() == Qt::ApplicationModal;
            for (QAbstractButton* Button : Box->buttons())
                if (Button->text() == press)
                    Button->click();
        });
        QCOMPARE(QtShowMessageBox("Soll diese Datei überschrieben werden?", "Warunung!",
                                  TMessageBoxStyle::mbWarningYesNo),
                 answer);
        QVERIFY(Modal);
    }
    // On a screen that differs from the layout's (twice the pixels per
    // layout pixel, or twice the dots per inch), the text is drawn in a font
    // that scales: its letters are as tall as the text line asks and follow
    // each other closely, and every caption fits. The run under
    // QT_SCALE_FACTOR=2 and QT_FONT_DPI=192 is where this shows; at 96 dpi
    // the same holds for the pixel-exact font.
    void textScalesWithTheScreen_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("oneWord"); // no space, no glyph beside the text
        QTest::newRow("Label1") << "Label1" << true;
        QTest::newRow("Label2") << "Label2" << true;
        QTest::newRow("Label3") << "Label3" << false;
        for (const char* Name : {"RadioButton1", "RadioButton2", "CheckBox1", "CheckBox2",
                                 "CheckBox3", "BitBtn1", "BitBtn2"})
            QTest::newRow(Name) << Name << false;
    }
    void textScalesWithTheScreen() {
        QFETCH(QString, control);
        QFETCH(bool, oneWord);
        Show();
        QWidget* Widget = Control(control);
        QVERIFY(Widget);
        const qreal Ratio = Form->devicePixelRatioF();
        const qreal Dpi = Form->logicalDpiY();
        qInfo("Bildpunkte je Layout-Punkt %.2f, %.0f dpi, Schrift %s", Ratio, Dpi,
              qPrintable(QFontInfo(Widget->font()).family()));
        QCOMPARE(IsDesignScreen(Ratio, Dpi), QFontInfo(Form->font()).family() == "MS Sans Serif");
        // The layout grows with the dots per inch; the device pixel ratio is Qt's.
        QVERIFY(Form->Scale() >= Dpi / 96.0 - 0.01);
        const QImage Image = Widget->grab().toImage();
        QCOMPARE(Image.width(), qRound(Widget->width() * Ratio));
        // A push button's dark frame is no text.
        const int Frame = qobject_cast<const QPushButton*>(Widget) ? qCeil(3 * Ratio) : 0;
        const QRect Inside = Image.rect().adjusted(Frame, Frame, -Frame, -Frame);
        const TInk Ink = InkOf(Image, Inside);
        QVERIFY(Ink.Right >= 0);
        const QFontMetricsF Metrics(Widget->font(), Widget);
        // A line's letters from the tallest down to the underline or "g"
        // fill well over half of its height: a 96-dpi bitmap drawn on a
        // finer screen fills half of it at most.
        const qreal Line = Metrics.height() * Ratio;
        QVERIFY2(Ink.Bottom - Ink.Top + 1 >= 0.6 * Line,
                 qPrintable(QStringLiteral("Tinte %1 Bildpunkte hoch, Zeile %2")
                                .arg(Ink.Bottom - Ink.Top + 1)
                                .arg(Line)));
        // Letters follow each other: no column gap inside a word is wider
        // than a fifth of the line.
        int Gap = 0, WidestGap = 0;
        for (int X = Ink.Left; X <= Ink.Right; ++X) {
            bool Inked = false;
            for (int Y = Ink.Top; Y <= Ink.Bottom && !Inked; ++Y)
                Inked = qGray(Image.pixel(X, Y)) < 128;
            Gap = Inked ? 0 : Gap + 1;
            WidestGap = std::max(WidestGap, Gap);
        }
        QVERIFY2(
            !oneWord || WidestGap <= Line / 5,
            qPrintable(QStringLiteral("Lücke %1 Bildpunkte, Zeile %2").arg(WidestGap).arg(Line)));
        // Nothing is cut: the ink ends inside the control, and the caption's
        // width fits it.
        QVERIFY(Ink.Right < Inside.right());
        if (const auto* Label = qobject_cast<const TAccelLabel*>(Widget))
            QVERIFY(Label->fontMetrics().horizontalAdvance(Label->DisplayText()) <= Label->width());
        else
            QVERIFY(Widget->sizeHint().width() <= Widget->width() ||
                    qobject_cast<const QPushButton*>(Widget));
    }

    // A screen reader reads each control by a German name and description.
    void accessibleTexts() {
        for (const TControlDesign& Design : ControlDesigns) {
            QWidget* Widget = Control(Design.Name);
            QVERIFY(Widget);
            QAccessibleInterface* Accessible = QAccessible::queryAccessibleInterface(Widget);
            QVERIFY(Accessible);
            const TAccessibleText& Text = AccessibleTextOf(Design.Id);
            QCOMPARE(Accessible->text(QAccessible::Name), QString::fromUtf8(Text.Name));
            QCOMPARE(Accessible->text(QAccessible::Description),
                     QString::fromUtf8(Text.Description));
        }
        QAccessibleInterface* Window = QAccessible::queryAccessibleInterface(Form.get());
        QVERIFY(Window);
        QCOMPARE(Window->text(QAccessible::Name),
                 QStringLiteral("Tolmarix-Mitgliederdatei exportieren"));
        QVERIFY(!Window->text(QAccessible::Description).isEmpty());
    }

    // Alt with a letter never types it: not Label2's Z, which focuses
    // nothing, nor a letter no control is bound to.
    void altLetterTypesNothing_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("key");
        QTest::newRow("Edit1 after Alt+M, Alt+Z") << "Edit1" << int(Qt::Key_Z);
        QTest::newRow("Edit1 Alt+Q") << "Edit1" << int(Qt::Key_Q);
        QTest::newRow("Edit2 Alt+Z") << "Edit2" << int(Qt::Key_Z);
        QTest::newRow("Edit3 Alt+X") << "Edit3" << int(Qt::Key_X);
    }
    void altLetterTypesNothing() {
        QFETCH(QString, edit);
        QFETCH(int, key);
        Show();
        auto* Edit = qobject_cast<QLineEdit*>(Control(edit));
        QVERIFY(Edit);
        Form->Edit1.setText(QStringLiteral("quelle.mgl"));
        Form->Edit2.setText(QStringLiteral("ziel.txt"));
        if (edit == "Edit1") { // as a user gets there: the whole name selected
            Form->CheckBox1.setFocus(Qt::TabFocusReason);
            QTest::keyClick(&Form->CheckBox1, Qt::Key_M, Qt::AltModifier);
        } else
            Edit->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), Edit);
        const QString Before = Edit->text();
        const QString Selected = Edit->selectedText();
        QTest::keyClick(Edit, Qt::Key(key), Qt::AltModifier);
        QCOMPARE(Edit->text(), Before);
        QCOMPARE(Edit->selectedText(), Selected);
        QCOMPARE(QApplication::focusWidget(), Edit);
        // Plain typing still types, and AltGr (Ctrl+Alt on Windows keyboards) too.
        QTest::keyClicks(Edit, "q");
        QCOMPARE(Edit->text(), QStringLiteral("q"));
        QTest::keyClick(Edit, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(Edit->text(), edit == "Edit3" ? QStringLiteral("q") : QStringLiteral("q@"));
    }

    // A character outside the Basic Multilingual Plane is one character:
    // Edit3 takes it whole, and the export's refusal names it whole.
    void edit3TakesWholeCharacters() {
        const QString Emoji = QString::fromUtf8("\U0001F600");
        QCOMPARE(Emoji.size(), 2);
        const struct {
            const char* Before;
            const char* Inserted;
            const char* After;
        } Cases[] = {
            {"", "\U0001F600", "\U0001F600"},  {"", "\U0001F600x", "\U0001F600"},
            {"", "a\U0001F600", "a"},          {";", "\U0001F600", ";"},
            {"\U0001F600", "x", "\U0001F600"}, {"\U0001F600", "\U0001F4A9", "\U0001F600"},
        };
        for (const auto& C : Cases) {
            Form->Edit3.setText(QString::fromUtf8(C.Before));
            Form->Edit3.end(false);
            Form->Edit3.insert(QString::fromUtf8(C.Inserted));
            QCOMPARE(Form->Edit3.text(), QString::fromUtf8(C.After));
        }
        // At the start of a full edit nothing goes in either.
        Form->Edit3.setText(QStringLiteral(";"));
        Form->Edit3.home(false);
        Form->Edit3.insert(Emoji);
        QCOMPARE(Form->Edit3.text(), QStringLiteral(";"));
        // Typed, as a keyboard or an input method sends it: one key, two units.
        Show();
        Form->Edit3.setFocus(Qt::TabFocusReason);
        QCOMPARE(Form->Edit3.selectedText(), QStringLiteral(";"));
        QTest::sendKeyEvent(QTest::Click, &Form->Edit3, Qt::Key_unknown, Emoji, Qt::NoModifier);
        QCOMPARE(Form->Edit3.text(), Emoji);
        QTest::keyClicks(&Form->Edit3, "x");
        QCOMPARE(Form->Edit3.text(), Emoji);
        QCOMPARE(Form->Model().Edit3, std::string("\U0001F600"));
        MakeMemberFiles();
        Form->Edit1.setText(InFolder("MITGLIED.MGL"));
        Form->Edit2.setText(InFolder("ziel.txt"));
        QTest::mouseClick(&Form->BitBtn1, Qt::LeftButton);
        QCOMPARE(FLog.Calls.size(), std::size_t(1));
        QVERIFY2(FLog.Calls[0].Text.starts_with("Das Trennzeichen \"\U0001F600\" gibt es"),
                 FLog.Calls[0].Text.c_str());
        QCOMPARE(CharacterCount(Emoji + "x"), 2);
    }

    // A member file dragged from a file manager onto the window, also onto
    // an edit, fills both names as the browse button would; anything else
    // is not taken.
    void dropOpensMemberFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("taken");
        for (const char* Target : {"Mainform", "Edit1", "Edit2", "Edit3"})
            QTest::addRow("%s member file", Target) << Target << QStringList{"Verein.mgb"} << true;
        QTest::newRow("not a member file") << "Edit2" << QStringList{"liste.txt"} << false;
        QTest::newRow("two files") << "Mainform" << QStringList{"A.MGL", "B.MGL"} << false;
    }
    void dropOpensMemberFile() {
        QFETCH(QString, target);
        QFETCH(QStringList, files);
        QFETCH(bool, taken);
        Show();
        Form->Edit2.setText(QStringLiteral("/tmp/von-hand.csv"));
        QWidget* Target = target == "Mainform" ? Form.get() : Control(target);
        QVERIFY(Target);
        QMimeData Data;
        QList<QUrl> Urls;
        for (const QString& File : files)
            Urls << QUrl::fromLocalFile(InFolder(File));
        Data.setUrls(Urls);
        // File managers add the names as text, which an edit would take.
        QStringList Texts;
        for (const QUrl& Url : Urls)
            Texts << Url.toString();
        Data.setText(Texts.join('\n'));
        const QPoint At = Target->rect().center();
        // Refused unless taken, as Qt's drag handling sends them.
        QDragEnterEvent Enter(At, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, {});
        Enter.ignore();
        QApplication::sendEvent(Target, &Enter);
        QCOMPARE(Enter.isAccepted(), taken);
        QDropEvent Drop(At, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, {});
        Drop.ignore();
        QApplication::sendEvent(Target, &Drop);
        if (taken) {
            QVERIFY(Drop.isAccepted());
            QCOMPARE(Drop.dropAction(), Qt::CopyAction);
            QCOMPARE(Form->Edit1.text(), InFolder(files.first()));
            QCOMPARE(Form->Edit2.text(), InFolder(files.first()) + ".TXT");
            QCOMPARE(Form->Model().OpenDialog1->FileName(), InFolder(files.first()).toStdString());
        } else {
            QCOMPARE(Form->Edit1.text(), QString());
            QCOMPARE(Form->Edit2.text(), QStringLiteral("/tmp/von-hand.csv"));
        }
        QCOMPARE(Form->Edit3.text(), QStringLiteral(";"));
    }

    // An address of a file on another computer is no local file, even where
    // its path names one here.
    void dropFromAnotherComputerIsRefused() {
        Show();
        QVERIFY(WriteAll(InFolder("Verein.mgb"), {}));
        for (const QString& Host : {QStringLiteral("server"), QStringLiteral("localhost")}) {
            QMimeData Data;
            Data.setUrls({QUrl(QStringLiteral("file://") + Host + InFolder("Verein.mgb"))});
            const QPoint At = Form->rect().center();
            // As Qt's drag handling sends them: a drop follows its entry.
            QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, {});
            Enter.ignore();
            QApplication::sendEvent(Form.get(), &Enter);
            QCOMPARE(Enter.isAccepted(), Host == "localhost");
            QDropEvent Drop(At, Qt::CopyAction, &Data, Qt::LeftButton, {});
            Drop.ignore();
            QApplication::sendEvent(Form.get(), &Drop);
            QCOMPARE(Drop.isAccepted(), Host == "localhost");
            QCOMPARE(Form->Edit1.text(), Host == "localhost" ? InFolder("Verein.mgb") : QString());
        }
    }

    // The program's own name goes to the desktop: the app_id Wayland
    // compositors know the window by, matching the desktop entry.
    void desktopFileName() {
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("mitgliederexport"));
    }

    // Showing the real file dialog and closing it leaves no settings file
    // behind: the test's configuration folders are empty ones of its own.
    void fileDialogWritesNoSettings() {
        const QString Config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(Config.startsWith(QDir::tempPath()));
        MakeMemberFiles();
        TFileOpenDialog Real;
        Real.SetFileName(InFolder("MITGLIED.MGB").toStdString());
        bool Shown = false;
        QTimer::singleShot(0, this, [&] {
            auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            Shown = Dialog && Dialog->isVisible();
            if (Dialog)
                Dialog->reject();
        });
        QVERIFY(!Real.Execute());
        QVERIFY(Shown);
        QStringList Written;
        for (const QString& Home : {Config, qEnvironmentVariable("HOME")})
            for (QDirIterator It(Home, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
                 It.hasNext();)
                Written << It.next();
        QCOMPARE(Written, QStringList());
    }
};

int main(int argc, char** argv) {
    // A home and configuration folders of the test's own, so it can tell
    // whether anything writes settings, and never touches the user's.
    QTemporaryDir Home;
    if (!Home.isValid())
        return 1;
    for (const char* Name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(Name, (Home.path() + '/' + Name).toUtf8());
    TMessageLog Log;
    TApplication App(argc, argv, Log.Box());
    TMainformTest Test(Log, App);
    return QTest::qExec(&Test, argc, argv);
}

#include "MainformTest.moc"

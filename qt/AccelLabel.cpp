/*
 * Paints the caption through the widget's style instead of QLabel's own painting, using the
 * alignment set at construction.
 */
#include "AccelLabel.h"

#include "MainformDesign.h"

#include <QPainter>
#include <QStyle>

TAccelLabel::TAccelLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString TAccelLabel::DisplayText() const {
    return QString::fromStdString(DisplayCaption(text().toStdString()));
}

void TAccelLabel::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    // The raw text keeps its "&", which TextShowMnemonic needs to find the letter to underline.
    style()->drawItemText(&Painter, contentsRect(),
                          static_cast<int>(alignment()) | Qt::TextShowMnemonic, palette(),
                          isEnabled(), text(), foregroundRole());
}

#pragma once
// Finding the controls of a built widget and comparing the images it saves.
#include <QImage>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdlib>

// The first push button under parent with this text, or null.
inline QPushButton* buttonWithText(QWidget* parent, const QString& text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Share of the pixels whose colour differs by more than 24 in a channel;
// images of different sizes differ wholly.
inline double imageDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            differ += std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                      std::abs(qBlue(p) - qBlue(q)) > 24;
        }
    return double(differ) / (a.width() * a.height());
}

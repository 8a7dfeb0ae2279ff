// The movie editor driving the real view through the main window's
// connections: "Rotation" then "OK" writes the rotation's frames into the
// chosen directory, and the directory the settings name reaches the editor.
#include "FileDialogue.h"
#include "MainWindowTestUtil.h"
#include "QtGLWidget.h"
#include "QtMainWindow.h"
#include "QtMovieEditorDialogue.h"
#include "QtMovieSettingsWidget.h"
#include "RecordingFeedback.h"
#include "WidgetTestUtil.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The main window shown, with the block volume loaded by the RAW road.
class MovieEditorOnTheView : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(showWithBlockVolume(w, volumeDir.path())); }

    // Reads a settings file holding only the movie directory, from a folder of its own.
    void loadMovieDirectorySetting(const QString& dir)
    {
        QTemporaryDir settingsDir;
        QFile f(settingsDir.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("file_defaul_movie_dir = \"%1\"\n").arg(dir).toUtf8());
        f.close();
        const QString previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(settingsDir.path()));
        w.loadSettings();
        QDir::setCurrent(previous);
    }

    std::vector<std::shared_ptr<RecordingFeedback::Operation>> movieOperations() const
    {
        std::vector<std::shared_ptr<RecordingFeedback::Operation>> ops;
        for (const auto& op : feedback.operations)
            if (op->options.label == QLatin1String("Saving Movie Frames..."))
                ops.push_back(op);
        return ops;
    }

    RecordingFeedback feedback;
    QTemporaryDir volumeDir;
    QtMainWindow w;
};

} // namespace

TEST_F(MovieEditorOnTheView, RotationThenOkWritesTheFramesIntoTheChosenDirectory)
{
    QTemporaryDir frames;
    w.moviepref_event();
    QtMovieSettingsWidget* page = w.movieEditor->page;
    ASSERT_TRUE(w.movieEditor->isVisible());

    const auto chooser = FileDialogue::install(
        [&frames](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) { return frames.path(); });
    QTest::mouseClick(page->chooseDirButton, Qt::LeftButton);
    FileDialogue::install(chooser);
    ASSERT_EQ(page->outputDir, frames.path());

    QTest::mouseClick(buttonWithText(page, QStringLiteral("Rotation")), Qt::LeftButton);
    QDialog* dialogue = page->presetDialog;
    ASSERT_TRUE(dialogue);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogue));
    QTest::mouseClick(buttonWithText(dialogue, QStringLiteral("OK")), Qt::LeftButton);

    // 360 degrees about y in steps of 8: 46 frames from 100000.
    QStringList expected;
    for (int k = 0; k < 46; ++k)
        expected << QString::number(100000 + k) + QStringLiteral(".png");
    const QDir out(frames.path());
    ASSERT_EQ(out.entryList(QDir::Files, QDir::Name), expected);

    // Each frame fits a square twice the volume's largest dimension, in the view's proportions.
    QtGLWidget* view = w.view();
    const qreal dpr = view->devicePixelRatioF();
    const int edge = 2 * view->volumeData.maxRes;
    const QSize size = QSize(int(std::lround(view->width() * dpr)), int(std::lround(view->height() * dpr)))
                           .scaled(edge, edge, Qt::KeepAspectRatio);
    for (const QString& name : expected) {
        const QImage frame(out.filePath(name));
        ASSERT_FALSE(frame.isNull()) << name.toStdString();
        EXPECT_EQ(frame.size(), size) << name.toStdString();
    }
    // The view turned between frames and came back at the end.
    const QImage first(out.filePath(expected.first()));
    EXPECT_GT(imageDifference(first, QImage(out.filePath(QStringLiteral("100011.png")))), 0.02);
    EXPECT_LT(imageDifference(first, QImage(out.filePath(expected.last()))), 0.01);

    const auto movies = movieOperations();
    ASSERT_EQ(movies.size(), std::size_t(1));
    EXPECT_EQ(movies[0]->options.parent, page);
    EXPECT_EQ(movies[0]->values.size(), std::size_t(46));
    EXPECT_TRUE(movies[0]->finished);
    EXPECT_TRUE(feedback.messages.empty());
    EXPECT_TRUE(w.movieEditor->isVisible());
}

TEST_F(MovieEditorOnTheView, TheSettingsNameTheDirectoryOrLeaveNone)
{
    QtMovieSettingsWidget* page = w.movieEditor->page;
    QTemporaryDir frames;
    loadMovieDirectorySetting(frames.path());
    EXPECT_EQ(page->outputDir, frames.path());
    EXPECT_EQ(page->dirText->toPlainText(), frames.path());

    // A directory that does not exist leaves none: the presets warn.
    loadMovieDirectorySetting(frames.filePath(QStringLiteral("missing")));
    EXPECT_EQ(page->outputDir, QString());
    EXPECT_EQ(page->dirText->toPlainText(), QString());
    QTest::mouseClick(buttonWithText(page, QStringLiteral("Rotation")), Qt::LeftButton);
    EXPECT_FALSE(page->presetDialog);
    ASSERT_EQ(feedback.messages.size(), std::size_t(1));
    EXPECT_EQ(feedback.messages[0].title, QStringLiteral("Warning..."));
    EXPECT_TRUE(movieOperations().empty());
}

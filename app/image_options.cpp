/*
 * Runs the program as an image viewer alone or as a PNG export without a window, and returns the
 * exit code. RunImageOptions chooses from the early reading of the command line, creates the
 * matching Qt application, parses again and loads the settings, then calls RunExport or RunView.
 * The application object has to come first, since Qt removes its own arguments while it is built.
 * A file that cannot be read or written ends with 1, a bad command line with 2.
 */
#include "image_options.h"

#include "command_line.h"
#include "image_viewer_host.h"
#include "nobrel_app.h"
#include "signal_close.h"

#include "image_settings.h"
#include "image_viewer.h"
#include "png_export.h"

#include "app.h"
#include "nobrel_resources.h"

#include "window_place.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace nobrel::app {

// The command line again, strictly, now that Qt has taken its own arguments.
void ParseAfterQt(CNobrelCommandLineInfo& info)
{
    const QStringList args = QCoreApplication::arguments();
    // Starts at 1 because entry 0 is the program's name.
    for (qsizetype i = 1; i < args.size(); ++i)
        AfxGetApp()->m_args.emplace_back(args[i].toUtf8().toStdString());
    AfxGetApp()->ParseCommandLine(info);
    // The list belongs to the shared application object, and a later call would append to what was
    // left in it.
    AfxGetApp()->m_args.clear();
}

// A refused settings file is reported, and the run goes on.
void UseStationSettings(BOOL bHeadless)
{
    nobrel::res::RegisterResources();
    AfxGetApp()->ResolveAppName();
    AfxGetApp()->SetRegistryKey("TAVRIK-1");
    if (AfxGetApp()->GetProfileStore().IsRefused())
        ReportRefusedSettings(AfxGetApp()->GetProfileStore().GetFileName(), bHeadless);
}

namespace {

// Goes to standard error, so standard output carries nothing but the export's result line.
void PrintError(const QString& text)
{
    std::fprintf(stderr, "nobrel: %s\n", text.toLocal8Bit().constData());
}

QString ToQString(const CString& s)
{
    return QString::fromUtf8(s.str());
}

int RunExport(const CNobrelCommandLineInfo& info)
{
    nobrel::image::RawGeometry geometry = nobrel::image::ImageSettings::Load(AfxGetApp()->GetProfileStore()).geometry;
    // Zero means that no width was given, and the width from the settings stays.
    if (info.m_nExportWidth != 0)
        geometry.width = info.m_nExportWidth;
    const nobrel::image::ImageSource source = nobrel::image::LoadImageSource(ToQString(info.m_strExportFile));
    if (!source.bLoaded) {
        PrintError(source.note);
        return 1;
    }
    const nobrel::image::Picture picture = nobrel::image::DecodePicture(source, geometry);
    // Notes at this point are warnings: they are printed and the export goes on.
    for (const QString& note : {source.note, picture.note})
        if (!note.isEmpty())
            PrintError(note);
    const QString out = ToQString(info.m_strExportPng);
    QString error;
    // Gives the export the input's own path and the test for files the station is writing.
    const nobrel::image::ExportGuard guard{ToQString(info.m_strExportFile), &StationKeptFile};
    if (!nobrel::image::ExportPng(picture, source, out, &error, guard)) {
        PrintError(QStringLiteral("%1 was not written: %2").arg(out, error));
        return 1;
    }
    QString line = QStringLiteral("%1: %2 x %3 pixels").arg(out).arg(picture.image.width()).arg(picture.image.height());
    if (source.bMapped)
        line += QStringLiteral(", ") + source.BlocksText();
    std::printf("%s\n", line.toLocal8Bit().constData());
    return 0;
}

int RunView(const CNobrelCommandLineInfo& info)
{
    nobrel::image::ImageViewer viewer(StationViewerHooks());
    CloseWindowOnSignals(viewer);
    // A file that cannot be opened ends the run before any window is shown.
    if (!viewer.OpenFile(ToQString(info.m_strViewFile))) {
        PrintError(viewer.Source().note);
        return 1;
    }
    // The viewer shows why there is no picture; a script is told as well.
    if (const nobrel::image::Picture& picture = viewer.CurrentPicture(); picture.image.isNull())
        PrintError(picture.note);
    QApplication::setWindowIcon(nobrel::res::ProgramIcon());
    nobrel::app::ShowPlaced(kViewerPlace, viewer, nullptr);
    return QApplication::exec();
}

} // namespace

// Export wins when both options are given. With neither, nullopt comes back before any Qt object
// is made, leaving the caller to create its own.
std::optional<int> RunImageOptions(const CNobrelCommandLineInfo& early, int argc, char** argv)
{
    const bool bExport = !early.m_strExportFile.IsEmpty();
    if (!bExport && early.m_strViewFile.IsEmpty())
        return std::nullopt;
    // An export needs no display, so it gets the plain core application; the viewer needs the one
    // with windows.
    std::unique_ptr<QCoreApplication> pApp;
    if (bExport)
        pApp = std::make_unique<QCoreApplication>(argc, argv);
    else
        pApp = std::make_unique<QApplication>(argc, argv);
    CNobrelCommandLineInfo info;
    ParseAfterQt(info);
    if (!info.m_strError.empty()) {
        ReportCommandLineError(info.m_strError);
        return 2;
    }
    UseStationSettings(bExport ? TRUE : FALSE);
    if (bExport)
        return RunExport(info);
    // Message boxes become Qt windows while the viewer runs, and the earlier handler is put back
    // whichever way RunView returns.
    auto previous = nobrel::platform::SetMessageBoxHandler(nobrel::platform::ShowQtMessageBox);
    const int code = RunView(info);
    nobrel::platform::SetMessageBoxHandler(std::move(previous));
    return code;
}

} // namespace nobrel::app

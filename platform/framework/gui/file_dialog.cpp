#include "file_dialog.h"

#include "wnd_private.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

using namespace nobrel::platform;

namespace nobrel::platform {
namespace {

// Shared by all dialogs in the process; empty means that the real dialog runs.
FileDialogHandler g_fileDialogHandler;

// "Raw Files (*.Raw)|*.Raw|All Files (*.*)|*.*||" → Qt name filters.
QStringList NameFilters(const CString& filter)
{
    // The sample above splits into six parts, the last two empty because of the closing bars.
    // Dropping those leaves two description and pattern pairs.
    QStringList parts = ToQt(filter).split(QLatin1Char('|'));
    while (!parts.isEmpty() && parts.back().isEmpty())
        parts.pop_back();
    QStringList filters;
    // Stepping in pairs ignores a trailing description that has no pattern.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // Qt reads the patterns from the parentheses, so the description's own are cut off first:
        // "Raw Files (*.Raw)" becomes "Raw Files" and gets its pattern back below.
        const qsizetype paren = description.lastIndexOf(QLatin1Char('('));
        if (paren > 0)
            description = description.left(paren).trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern.trimmed() == QLatin1String("*.*"))
                pattern = QStringLiteral("*"); // every file, with or without a dot
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

} // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    // Handed back so that a caller can reinstall the earlier handler when it is done.
    auto previous = std::move(g_fileDialogHandler);
    g_fileDialogHandler = std::move(handler);
    return previous;
}

} // namespace nobrel::platform

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags, LPCSTR lpszFilter,
                         CWnd* pParentWnd)
    : m_ofn{}, m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(lpszDefExt), m_strFileName(lpszFileName),
      m_strFilter(lpszFilter), m_pParentWnd(pParentWnd)
{
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrFilter = lpszFilter;
    m_ofn.lpstrDefExt = lpszDefExt;
}

CString CFileDialog::GetTitle() const
{
    if (m_ofn.lpstrTitle)
        return CString(m_ofn.lpstrTitle);
    return m_bOpenFileDialog ? CString("Open") : CString("Save As");
}

CString CFileDialog::GetFileName() const
{
    return FromQt(QFileInfo(ToQt(m_strPath)).fileName());
}

CString CFileDialog::GetFileExt() const
{
    const QString name = QFileInfo(ToQt(m_strPath)).fileName();
    // The last dot counts: "scan.tar.gz" has the extension "gz" and, in GetFileTitle, the title
    // "scan.tar".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? CString() : FromQt(name.mid(dot + 1));
}

CString CFileDialog::GetFileTitle() const
{
    const QString name = QFileInfo(ToQt(m_strPath)).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return FromQt(dot < 0 ? name : name.left(dot));
}

void CFileDialog::SetResultPath(const CString& path)
{
    QString result = ToQt(path);
    if (result.isEmpty()) {
        m_strPath.Empty();
        return;
    }
    const QString name = QFileInfo(result).fileName();
    // Any dot in the name counts as an extension: with "raw" as default, "shot" becomes "shot.raw"
    // but "shot.v2" stays. A path ending in a slash has no name and gets none.
    if (!m_strDefExt.IsEmpty() && !name.isEmpty() && !name.contains(QLatin1Char('.')))
        result += QLatin1Char('.') + ToQt(m_strDefExt);
    m_strPath = FromQt(QFileInfo(result).absoluteFilePath());
}

INT_PTR CFileDialog::DoModal()
{
    m_strPath.Empty();
    if (g_fileDialogHandler) {
        const FileDialogHandler handler = g_fileDialogHandler;
        return handler(*this);
    }
    CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd);
    const QFileInfo initial(ToQt(m_strFileName));
    QString folder = m_ofn.lpstrInitialDir ? ToQt(m_ofn.lpstrInitialDir) : QString();
    if (folder.isEmpty())
        folder = !m_strFileName.IsEmpty() && initial.fileName() != ToQt(m_strFileName) ? initial.absolutePath()
                                                                                       : QDir::currentPath();
    QFileDialog dialog(owner ? owner->GetWidget() : nullptr, ToQt(GetTitle()), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                              : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_ofn.Flags & OFN_OVERWRITEPROMPT));
    if (!m_strDefExt.IsEmpty())
        dialog.setDefaultSuffix(ToQt(m_strDefExt));
    const QStringList filters = NameFilters(m_ofn.lpstrFilter ? CString(m_ofn.lpstrFilter) : m_strFilter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!m_strFileName.IsEmpty())
        dialog.selectFile(initial.fileName());
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid && !m_strNote.IsEmpty()) {
        auto* note = new QLabel(ToQt(m_strNote), &dialog);
        note->setObjectName(QStringLiteral("nobrelNote"));
        note->setWordWrap(true);
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    SetResultPath(FromQt(dialog.selectedFiles().constFirst()));
    return IDOK;
}

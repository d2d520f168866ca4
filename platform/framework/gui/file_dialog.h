// The common file dialog over a non-native QFileDialog, with a test hook.
#pragma once

#include "text.h"
#include "win_types.h"
#include "wnd.h"

#include <functional>

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    LPCSTR lpstrFilter;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle; // null: "Open" or "Save As"
    DWORD Flags;
    LPCSTR lpstrDefExt;
};

class CFileDialog {
public:
    // lpszFilter in the classic form "Raw Files (*.Raw)|*.Raw|All Files (*.*)|*.*||".
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() = default;

    // IDOK or IDCANCEL. The default extension is added to a typed name that
    // has none; the process's current folder is never changed.
    virtual INT_PTR DoModal();
    CString GetPathName() const { return m_strPath; } // full absolute path
    CString GetFileName() const;                      // name with extension
    CString GetFileExt() const;                       // extension without the dot
    CString GetFileTitle() const;                     // name without extension
    BOOL IsOpenDialog() const { return m_bOpenFileDialog; }
    const CString& GetDefExt() const { return m_strDefExt; }
    const CString& GetInitialFileName() const { return m_strFileName; }
    const CString& GetFilter() const { return m_strFilter; }
    CWnd* GetParentWnd() const { return m_pParentWnd; }
    // The title the dialog shows (m_ofn.lpstrTitle or the default).
    CString GetTitle() const;

    // For dialog handlers: the path the user chose, made absolute, with the
    // default extension applied as the real dialog would.
    void SetResultPath(const CString& path);

    OPENFILENAME m_ofn;
    // A line of text shown under the file list (empty: none); the layer's own addition.
    CString m_strNote;

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFileName;
    CString m_strFilter;
    CWnd* m_pParentWnd;
    CString m_strPath;
};

namespace nobrel::platform {
// While set, DoModal calls the handler instead of showing a dialog; it returns
// IDOK (after SetResultPath) or IDCANCEL. Returns the handler in force before.
using FileDialogHandler = std::function<INT_PTR(CFileDialog&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);
} // namespace nobrel::platform

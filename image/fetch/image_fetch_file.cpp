/*
 * Checks, prepares and appends to the image file; Begin has to run before the first Store so that
 * new blocks land right after what the map accounts for.
 */
#include "image_fetch_file.h"

#include <cstdio>
#include <unistd.h>

CImageFetchFile::CImageFetchFile(const CString& strFile, int nImage)
    : m_strFile(strFile), m_held(nobrel::image::ExamineHeldDownload(QString::fromStdString(strFile.str()), nImage)),
      m_present(Adding() ? m_held.present : std::vector<bool>(nobrel::image::kImageBlocks, false))
{
}

bool CImageFetchFile::CanWrite() const
{
    if (::access(m_strFile, F_OK) == 0)
        return ::access(m_strFile, W_OK) == 0;
    // img/a.raw gives img, /a.raw gives /, and a bare a.raw has no slash, so -1 gives the current
    // folder.
    const int nSlash = static_cast<int>(m_strFile.str().rfind('/'));
    const CString strFolder = nSlash > 0 ? m_strFile.Left(nSlash) : CString(nSlash == 0 ? "/" : ".");
    return ::access(strFolder, W_OK | X_OK) == 0;
}

bool CImageFetchFile::Begin()
{
    if (Adding())
        return ::truncate(m_strFile, static_cast<off_t>(m_held.nFileBytes)) == 0;
    FILE* pFile = std::fopen(m_strFile, "wb");
    return pFile && std::fclose(pFile) == 0;
}

bool CImageFetchFile::Store(int nBlock, const BYTE* pData)
{
    FILE* pFile = std::fopen(m_strFile, "a+b");
    const bool ok = pFile && std::fwrite(pData, nobrel::image::kBlockBytes, 1, pFile) == 1;
    // Closing flushes, so its failure counts as a failed write; the block is marked held only
    // after both succeed.
    if ((pFile && std::fclose(pFile) != 0) || !ok)
        return false;
    m_present[static_cast<std::size_t>(nBlock)] = true;
    ++m_nStored;
    return true;
}

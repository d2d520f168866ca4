// The image file a fetch writes: a new one, or one holding the image's
// earlier downloads, which the fetch adds to, appending only the blocks the
// file lacks.
#pragma once

#include "text.h"
#include "win_types.h"

#include "image_source.h"

#include <vector>

class CImageFetchFile {
public:
    // Looks at what strFile holds for image nImage.
    CImageFetchFile(const CString& strFile, int nImage);

    const CString& Path() const { return m_strFile; }
    // The file holds a download of the image, which this one adds to.
    bool Adding() const { return m_held.kind == nobrel::image::HeldDownload::Same; }
    // The file holds something else (no map, another image's); why, as the end of a sentence.
    bool HoldsOther() const { return m_held.kind == nobrel::image::HeldDownload::Other; }
    const QString& Why() const { return m_held.why; }
    // The file, or the folder of a new one, can be written.
    bool CanWrite() const;
    // Emptied, or cut back to what its map accounts for: a download ended
    // by a kill may have left a block (or part of one) after the map's last line.
    bool Begin();
    // The download the block cycles are (from 1).
    int Download() const { return Adding() ? m_held.nDownloads + 1 : 1; }
    bool Holds(int nBlock) const { return m_present[static_cast<std::size_t>(nBlock)]; }
    // Appends block nBlock's 256 bytes.
    bool Store(int nBlock, const BYTE* pData);
    // Blocks the file holds, from this download and those before.
    int Blocks() const { return (Adding() ? m_held.nStored : 0) + m_nStored; }
    // Downloads that delivered them.
    int Downloads() const { return (Adding() ? m_held.nDelivering : 0) + (m_nStored > 0 ? 1 : 0); }

private:
    CString m_strFile;
    nobrel::image::HeldDownload m_held; // what the file held before
    std::vector<bool> m_present;        // the blocks it holds
    int m_nStored = 0;                  // blocks appended by this download
};

// The catalogue of the images the station has fetched: an SQLite database,
// by default $XDG_DATA_HOME/TAVRIK-1/Nobrel/images.sqlite beside the sharing
// queue. One entry per image file: its number, its first and last download
// (UTC), the blocks it holds (counted from the file and its block map, never
// taken from the caller) and how many downloads went into it.
//
// Rollback journal with full syncs: one write per download, so WAL's speed
// buys nothing, and a kill mid-write leaves a hot journal that the next open
// rolls back, whole. The schema's version is SQLite's user_version.
//
// One object per thread, as Qt's SQL connections are.
#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct CCatalogueEntry {
    int nImage = 0;
    QString strFile;       // the .RAW file, absolute path
    QDateTime first, last; // UTC: first and last download into this file
    int nStored = 0;       // blocks stored, of 1452
    int nDownloads = 0;    // downloads that went into the file
    bool Whole() const;    // nStored == 1452
};

class CImageCatalogue {
public:
    CImageCatalogue();
    ~CImageCatalogue();
    CImageCatalogue(const CImageCatalogue&) = delete;
    CImageCatalogue& operator=(const CImageCatalogue&) = delete;

    static QString DefaultPath(); // $XDG_DATA_HOME/TAVRIK-1/Nobrel/images.sqlite
    // Opens or creates the database. False with one clear sentence in *pError when it is damaged,
    // a folder stands where it should be, or it is read-only/unwritable; the caller turns fetching off and runs on.
    bool Open(const QString& strPath, QString* pError);
    bool IsOpen() const;
    void Close();
    const QString& Path() const { return m_strPath; }
    // After a download (whole, ended early or merged) into strFile: recounts the file's stored blocks from
    // the file and its block map (never trusts the caller's count) and writes the entry in one transaction.
    // A file whose entry names another image number was replaced: its entry starts again.
    bool Record(int nImage, const QString& strFile, const QDateTime& utc, QString* pError);
    std::vector<CCatalogueEntry> Entries() const;           // by number, then first download
    std::vector<CCatalogueEntry> WithHoles() const;         // entries not whole
    bool HoldsWhole(int nImage) const;                      // some entry of nImage is whole
    std::optional<CCatalogueEntry> Holed(int nImage) const; // the newest entry of nImage with holes, if no whole one
    // Brings every entry in line with its file and map (after a kill mid-download); drops entries whose file is gone.
    void Reconcile();
    bool Reconcile(QString* pError); // the same, saying why it could not

private:
    struct CConnection;
    bool Setup(QString* pError);

    QString m_strPath;
    std::unique_ptr<CConnection> m_pDb;
};

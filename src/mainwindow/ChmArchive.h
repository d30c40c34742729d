#pragma once

#include <QByteArray>
#include <QString>

struct chmFile;

// A compiled help file opened read-only: its pages and pictures by path, and its default topic.
class ChmArchive
{
public:
    explicit ChmArchive(const QString& path);
    ~ChmArchive();
    ChmArchive(const ChmArchive&) = delete;
    ChmArchive& operator=(const ChmArchive&) = delete;

    bool isOpen() const { return m_file != nullptr; }

    // The bytes of the file at that path inside the archive ("/index.html"), or a null array.
    QByteArray read(const QString& path) const;

    // The path of the page the help file names as its start ("/index.html" when it names none).
    QString defaultTopic() const;

private:
    chmFile* m_file = nullptr;
};

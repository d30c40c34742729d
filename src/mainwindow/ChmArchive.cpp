/*
 * Wraps a chmlib handle. The constructor opens the file once, read resolves a path inside it and
 * copies the object's bytes out, and defaultTopic parses the #SYSTEM object through read. A failed
 * open leaves the handle null, and read then returns a null array for every path.
 */
#include "mainwindow/ChmArchive.h"

#include <QFile>
#include <QtEndian>

#include <chm_lib.h>

ChmArchive::ChmArchive(const QString& path)
    : m_file(chm_open(QFile::encodeName(path).constData()))
{ }

ChmArchive::~ChmArchive()
{
    if (m_file)
        chm_close(m_file);
}

QByteArray ChmArchive::read(const QString& path) const
{
    if (!m_file)
        return {};
    QByteArray name = path.toUtf8();
    // chmlib paths start at the root, so "index.html" is looked up as "/index.html".
    if (!name.startsWith('/'))
        name.prepend('/');
    chmUnitInfo unit {};
    if (chm_resolve_object(m_file, name.constData(), &unit) != CHM_RESOLVE_SUCCESS)
        return {};
    // A help file has small pages; refuse absurd sizes rather than allocate them.
    if (unit.length > 64 * 1024 * 1024)
        return {};
    QByteArray data(qsizetype(unit.length), Qt::Uninitialized);
    const LONGINT64 got = chm_retrieve_object(
        m_file, &unit, reinterpret_cast<unsigned char*>(data.data()), 0, LONGINT64(unit.length));
    if (got < 0)
        return {};
    data.truncate(qsizetype(got));
    // An empty object is given a non-null empty array, because callers take a null array to mean
    // missing.
    if (data.isNull())
        data = QByteArray("");
    return data;
}

QString ChmArchive::defaultTopic() const
{
    // The #SYSTEM file: a 4-byte version, then entries of code, length (16-bit little-endian
    // each) and data; code 2 holds the default topic as zero-ended text.
    const QByteArray system = read(QStringLiteral("/#SYSTEM"));
    qsizetype at = 4;
    while (at + 4 <= system.size()) {
        const quint16 code = qFromLittleEndian<quint16>(system.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(system.constData() + at + 2);
        at += 4;
        if (at + length > system.size())
            break;
        // For example, code 2 with length 9 holding "main.htm" and a zero byte gives "/main.htm".
        if (code == 2) {
            QByteArray topic = system.mid(at, length);
            const qsizetype end = topic.indexOf('\0');
            if (end >= 0)
                topic.truncate(end);
            if (!topic.isEmpty())
                return topic.startsWith('/') ? QString::fromUtf8(topic)
                                             : QLatin1Char('/') + QString::fromUtf8(topic);
        }
        at += length;
    }
    return QStringLiteral("/index.html");
}

#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

class QIODevice;

// A picture the user chose, opened as every user file is (a named pipe, a
// device or a folder is refused at once) and read through that one open file.
class PictureFile final
{
public:
    explicit PictureFile(const QString &fileName);

    QString fileName() const { return _fileName; }
    // Why the file was refused when it was opened, as read() would say it;
    // empty when it is open.
    QString refusal() const { return _file.isOpen() ? QString() : failureText(_refusal); }
    // The size the file's header states, read from the header alone; invalid
    // when it states none or the file was refused.
    QSize statedSize();
    // The file's size in bytes; 0 when it was refused.
    qint64 size() const;
    // Decodes the picture, in any format the toolkit knows. A null image on
    // failure, with failure (when given) set to the file's full path and, in a
    // few words, why ("No such file", "Not an image").
    QImage read(QString *failure = nullptr);

private:
    QIODevice *device();
    QString failureText(const QString &reason) const;

    QString _fileName;
    QString _refusal;
    QFile _file;
    QByteArray _bytes;
    QBuffer _buffer;
};

// Reads a picture the user chose, as PictureFile::read does.
QImage readPicture(const QString &fileName, QString *failure = nullptr);

// An indexed picture whose colour table covers every index it uses. Writers
// store the table as the file's palette, and readers turn an index past its
// end into 0 or refuse the file. Any other picture comes back as it is.
QImage withWholeColourTable(const QImage &image);

// Writes a picture in a format the toolkit knows by that name ("png", "bmp"),
// its colour table made whole first: every picture the editor writes goes
// through here. On failure, reason (when given) gets the writer's words.
bool writePicture(const QImage &image, QIODevice *device, const QByteArray &format, QString *reason = nullptr);

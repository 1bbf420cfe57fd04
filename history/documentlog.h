#pragma once

#include <QObject>

#include <memory>

// The log of what the steps of a document gave its entries is kept by the
// document itself, so that every step that writes those entries shares it,
// whichever editor or stack makes the step, and it goes with the document.
// Log names the holder through a static Name.
template<typename Log>
std::shared_ptr<Log> documentLog(QObject *document)
{
    class Holder final : public QObject
    {
    public:
        explicit Holder(QObject *parent)
            : QObject(parent)
        {
            setObjectName(QString::fromLatin1(Log::Name));
        }
        std::shared_ptr<Log> log = std::make_shared<Log>();
    };
    if (!document)
        return std::make_shared<Log>();
    const QString name = QString::fromLatin1(Log::Name);
    for (QObject *child : document->children()) {
        if (child->objectName() == name)
            return static_cast<Holder *>(child)->log;
    }
    return (new Holder(document))->log;
}

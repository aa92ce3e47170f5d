#pragma once
// The endless, read-only stream a Qt sound output pulls its PCM bytes from: each read is filled in
// full by the reader it was made with. Open from the start and unbuffered, so nothing is read ahead
// of what the output asks for.
#include <QIODevice>
#include <cstddef>
#include <cstdint>
#include <functional>

class TMJAudioFeedDevice : public QIODevice {
    Q_OBJECT
public:
    using Reader = std::function<void(uint8_t* bytes, std::size_t byteLength)>;

    TMJAudioFeedDevice(Reader reader, qint64 readAheadByteLength, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return readAheadByteLength_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    Reader reader_;
    qint64 readAheadByteLength_;
};

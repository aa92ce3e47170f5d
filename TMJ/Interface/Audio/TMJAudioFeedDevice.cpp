/*
 * Passes each non-empty read to the reader and reports it as filled, so the output never sees a
 * short read or an end.
 */
#include "TMJAudioFeedDevice.h"

TMJAudioFeedDevice::TMJAudioFeedDevice(Reader reader, qint64 readAheadByteLength, QObject* parent)
    : QIODevice(parent), reader_(std::move(reader)), readAheadByteLength_(readAheadByteLength) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 TMJAudioFeedDevice::readData(char* data, qint64 maxSize) {
    if (maxSize <= 0) return 0;
    reader_(reinterpret_cast<uint8_t*>(data), std::size_t(maxSize));
    return maxSize;
}

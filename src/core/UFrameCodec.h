#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The compressed frame body: u32 little-endian plain length, then a zlib
// stream of the plain bytes.

// Packs Plain at the default level. A frame ends at the first "SendOK", so a
// packed body that happens to contain it is packed again another way until
// it does not. Empty input gives an empty body. False only when no variant
// avoids the delimiter (Out is then left empty).
bool PackFrameBody(QByteArrayView plain, QByteArray& out);

// Expands Body in place. False (Body unchanged) when it is shorter than the
// length field, announces more than MaxPlain bytes, or does not inflate to
// exactly the announced length.
bool UnpackFrameBody(QByteArray& body, qsizetype maxPlain);

// One packing at a given zlib level and strategy; the stream is flushed after
// each offset of Splits (ascending), which separates stored bytes.
QByteArray PackFrameBodyWith(QByteArrayView plain, int level, int strategy, const QList<qsizetype>& splits = {});

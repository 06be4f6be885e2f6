#pragma once
// Template records for tests: a 520-byte (or 400-byte) record with a
// template made from the finger number and a seed, so that records differ.
#include "devices/reader/fingerprint_protocol.h"

#include <QByteArray>

inline QByteArray FingerRecord(quint32 finger, const char* uid, bool duress, int size = delk::TemplateRecordSize,
                               int seed = 0)
{
    delk::TemplateEntry e;
    e.finger = finger;
    e.uid = QString::fromLatin1(uid);
    e.duress = duress;
    e.sfm = size == delk::TemplateRecordSfmSize;
    QByteArray t(size - delk::TemplateHeadSize, '\0');
    for (int i = 0; i < t.size(); ++i) t[i] = char((i * 13 + int(finger) * 5 + seed) & 0xFF);
    e.templateText = QString::fromLatin1(t.toHex());
    return *delk::BuildTemplateRecord(e);
}

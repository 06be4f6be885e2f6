#pragma once
// The controller's card slots, for the card commands and for any other feature
// that stores cards (fingerprint enrolment links a card, for one).
#include "device.h"

#include <vector>

namespace emu {

class CardStore {
public:
    static constexpr int Slots = 10000;   // card numbers 1..10000

    // A record of 88, 104 or 136 bytes into slot 1..10000; false otherwise.
    bool Put(quint32 number, const QByteArray& record);
    // The record as written, empty for an empty slot or a number out of range.
    QByteArray Get(quint32 number) const;
    bool Remove(quint32 number);
    // Deletes every card whose UID (bytes 4-11) is uid; true when one was deleted.
    bool RemoveUid(const QByteArray& uid);
    // The first empty slot, 0 when all are full.
    quint32 FirstFree() const;
    int Count() const { return count_; }
    void Clear();

    bool autoAddMode = false;

private:
    std::vector<QByteArray> slots_ = std::vector<QByteArray>(Slots + 1);
    int count_ = 0;
};

} // namespace emu

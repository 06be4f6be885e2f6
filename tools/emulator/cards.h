#pragma once
// The controller's card slots, for the card commands and for any other feature
// that stores cards (fingerprint enrolment links a card, for one).
#include "device.h"

#include <QMultiHash>
#include <QString>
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
    // The lowest slot holding this UID (8 bytes, least significant first), 0
    // when none. A UID may stand in two slots when a test put it there.
    quint32 FindUid(const QByteArray& uid) const;
    // The first empty slot, 0 when all are full.
    quint32 FirstFree() const;
    int Count() const { return count_; }
    void Clear();

    bool autoAddMode = false;

    // What the card commands (0x8051, 0x8052, 0x8053) do once the fault
    // applies: writes and deletes are refused (byte 0 = 0, nothing changes)
    // and reads answer a data error, or no reply comes at all. The fault
    // applies from the (after + 1)-th card command on, counted from when it
    // was set.
    enum class Fault { None, Refuse, Silent };
    void SetFault(Fault fault, int after);
    // True when the fault applies to this card command (and counts it).
    bool Faulted();
    Fault fault() const { return fault_; }
    QString FaultText() const;

private:
    std::vector<QByteArray> slots_ = std::vector<QByteArray>(Slots + 1);
    QMultiHash<QByteArray, quint32> byUid_;
    int count_ = 0;
    Fault fault_ = Fault::None;
    int faultAfter_ = 0;
    int commandsSinceFault_ = 0;
};

} // namespace emu

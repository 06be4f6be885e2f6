#pragma once
// The card poll reply of command 0x0101, decoded for the test loops as plain
// functions. Every field is read only when the reply is long enough to hold
// it: nothing comes from bytes an earlier, longer reply left in the buffer.
//
// Layout: [0..1] type (0x1001 key entry, 0x1002 PIN entry, below 0x7000 a
// card, 0x7000 and above an event, 0x7001 an event naming a card); [2]
// Wiegand channel (1, 2, 4, 8); [4..5] DI states; [8..15] card number, least
// significant byte first, or the entry's characters (one byte each, ending at
// a zero byte); [16..23] a second card number (cards of 24 bytes or more) or
// the event time (year [16..17], month, day, hour, minute, second); for event
// 0x7001 the card at [40..47] when [55] is above 16, else the 32-bit number at
// [50..53].
#include <QByteArray>
#include <QString>
#include <optional>

namespace reader {

constexpr quint16 PollKeyEntry = 0x1001;
constexpr quint16 PollPinEntry = 0x1002;
constexpr quint16 PollFirstEvent = 0x7000;
constexpr quint16 PollCardEvent = 0x7001;

// What the card read test shows for one good poll. Fields left empty (or
// nullopt) leave their display as it was.
struct CardPollView {
    std::optional<QString> di;         // four "1"/"0" characters, inputs 1 to 4
    std::optional<QString> type;       // "%04X" of the type word
    std::optional<QString> id;         // card number, "KEY : ..." or "PIN : ..."
    std::optional<QString> eventTime;  // "%04d/%02d/%02d %02d:%02d:%02d"
    bool highlight = false;            // colour the type and ID panels yellow
    bool acknowledge = false;          // a card or an entry: send the acknowledge
};
CardPollView DecodeCardPoll(const QByteArray& reply);

// What the Wiegand card test shows: the panel (0 to 3 for channels 1, 2, 4
// and 8) and its text; only a reply of exactly 16 bytes shows a card.
struct WiegandPollView {
    bool card = false;   // a 16-byte reply: the loop pauses after it
    int panel = -1;      // -1: a channel without a panel
    QString text;
};
WiegandPollView DecodeWiegandPoll(const QByteArray& reply);

// The characters of a key or PIN entry from offset 8, ending before the first
// zero byte, at most 16, within the reply; single bytes read as Latin-1.
QString EntryText(const QByteArray& reply);

// The acknowledge message number for a cmbMessage item: the item when it is
// 1 to 6, else 1 ("Message Ok").
quint8 AcknowledgeMessage(int item);

} // namespace reader

// Receive ring, framing, send ring and the session resets.
#include "session/rings.h"

#include <gtest/gtest.h>

#include "protocol/dispatch.h"
#include "run/state_dump.h"
#include "support/msg_builders.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;

// Each test starts with a client already connected to the fake socket, so bytes sent by the peer
// reach the receive ring without a login first.
class RingsTest : public ::testing::Test {
 protected:
  void SetUp() override { t.StartConnected(); }
  state::Client& c() { return t.c(); }
  // The peer sends bytes; DataArrival fills the ring on the next iteration.
  void Receive(const std::vector<uint8_t>& bytes) {
    t.socket.PeerSend(bytes);
    // Advance(0) runs one loop iteration without moving the clock; a value in the result would
    // mean the program ended, so none is asserted.
    ASSERT_FALSE(t.Advance(0).has_value());
  }
  TestClient t;
};

// Gold changes are a handy marker: each dispatched type-91 message adds its
// amount to the local player's gold.
Msg GoldPlus(uint64_t n) {
  return Gold(false, false, n);
}

TEST_F(RingsTest, FramesOneMessageSplitAnyWayAndTwoInOneRead) {
  struct Case {
    const char* name;
    std::vector<size_t> chunks;  // sizes of successive reads
    int messages;
  };
  // In "1+271" and "136+136" the first read is short of 272 bytes and is checked to frame nothing;
  // the second read completes it. 544 bytes carry two whole messages in one read.
  const Case cases[] = {{"1+271", {1, 271}, 1}, {"136+136", {136, 136}, 1}, {"two in one read", {544}, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestClient fresh;
    fresh.StartConnected();
    state::Client& cl = fresh.c();
    std::vector<uint8_t> stream;
    for (int i = 0; i < k.messages; ++i) {
      auto b = Bytes(GoldPlus(10 + i));
      stream.insert(stream.end(), b.begin(), b.end());
    }
    size_t at = 0;
    for (size_t n : k.chunks) {
      // Nothing complete before the last byte of the first message.
      if (at + n < 272) {
        fresh.socket.PeerSend(std::vector<uint8_t>(stream.begin() + at, stream.begin() + at + n));
        // The exit result is not checked here; the gold totals below show whether the messages
        // were framed.
        fresh.Advance(0);
        EXPECT_FALSE(protocol::TakeMessage(cl));
        at += n;
        continue;
      }
      fresh.socket.PeerSend(std::vector<uint8_t>(stream.begin() + at, stream.begin() + at + n));
      fresh.Advance(0);
      at += n;
    }
    // Exactly as many messages as were sent must frame, then TakeMessage reports an empty ring.
    for (int i = 0; i < k.messages; ++i) EXPECT_TRUE(protocol::TakeMessage(cl));
    EXPECT_FALSE(protocol::TakeMessage(cl));
    double expected = 0;
    // Two messages add 10 + 11, so expected is 21 and the caption reads 金币21.
    for (int i = 0; i < k.messages; ++i) expected += 10 + i;
    EXPECT_EQ(cl.userinfo[0].gold, expected);
    EXPECT_EQ(cl.MainForm.Cash[0]->Caption(), "金币" + std::to_string(static_cast<int>(expected)));
  }
}

// 128 single messages go in and come out one at a time, so both indices run once round the ring
// and must land back on 0.
TEST_F(RingsTest, ReadIndexWrapsAfter128Messages) {
  for (int round = 0; round < 128; ++round) {
    Receive(Bytes(GoldPlus(1)));
    ASSERT_TRUE(protocol::TakeMessage(c()));
  }
  EXPECT_EQ(c().session.RecvRead, 0);
  EXPECT_EQ(c().session.RecvWrite, 0);
  Msg m = GoldPlus(1000);
  // Token bytes 7 and 9 at 260-261 show that RecvMsg holds this 129th message, written at the
  // start of the ring.
  PutToken(m, 7, 9);
  Receive(Bytes(m));
  ASSERT_TRUE(protocol::TakeMessage(c()));
  EXPECT_EQ(c().session.RecvMsg[260], 7);
  // 128 messages of 1 plus 1000 makes 1128.
  EXPECT_EQ(c().userinfo[0].gold, 1128);
}

// A departure read while g_bSettling is set is put back: TakeMessage still reports true, but the
// read index does not move, so the gold message behind it also waits and order is kept.
TEST_F(RingsTest, DepartureWaitsWhileSettlingAndHoldsWhatFollows) {
  c().custom[2].name = "bob";
  c().g_bSettling = true;
  auto left = Bytes(PlayerLeft("bob"));
  auto gold = Bytes(GoldPlus(5));
  left.insert(left.end(), gold.begin(), gold.end());
  Receive(left);
  const int read = c().session.RecvRead;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(protocol::TakeMessage(c()));  // waiting, but put back
    EXPECT_EQ(c().session.RecvRead, read);
  }
  // Neither the departure nor the gold change has been applied while settling.
  EXPECT_EQ(c().custom[2].name, "bob");
  EXPECT_EQ(c().userinfo[0].gold, 0);
  c().g_bSettling = false;
  // Once settling ends, the departure clears seat 2 first and only then does the gold message add
  // 5.
  EXPECT_TRUE(protocol::TakeMessage(c()));
  EXPECT_EQ(c().custom[2].name, "");
  EXPECT_TRUE(protocol::TakeMessage(c()));
  EXPECT_EQ(c().userinfo[0].gold, 5);
}

TEST_F(RingsTest, ReceiveRingOverflowRestoresLobbyAndEnds) {
  // 127 messages fit; the 128th makes the write index catch the read index.
  std::vector<uint8_t> burst;
  for (int i = 0; i < 128; ++i) {
    auto b = Bytes(GoldPlus(1));
    burst.insert(burst.end(), b.begin(), b.end());
  }
  // Clearing earlier posts leaves only what the overflow itself sends to the lobby.
  t.lobby.posted.clear();
  t.socket.PeerSend(burst);
  // An exit status of 0 shows that the program ended.
  EXPECT_EQ(t.Advance(0), 0);
  EXPECT_EQ(t.HallCommands(), std::vector<uint32_t>{platform::SC_RESTORE});
}

TEST_F(RingsTest, ChatTextIsEncodedAtSixteenAndTheRestCleared) {
  struct Case {
    std::string text;
    std::vector<uint8_t> expectBytes;  // bytes from 16 on
  };
  // 150 characters keep the first 100; a double-byte character takes two bytes.
  std::string long150(150, 'x');
  std::vector<uint8_t> x100(100, 'x');
  const Case cases[] = {{"abc", {'a', 'b', 'c'}}, {long150, x100}, {"你a", {0xC4, 0xE3, 'a'}}};
  for (const Case& k : cases) {
    // With both send indices at 0, the message lands at the start of SendBuf, so ring[16 + i] is
    // byte 16 + i of this message.
    c().session.SendRead = c().session.SendWrite = 0;
    // The token is stamped into bytes 260-261 of the queued message, which the loop below checks.
    c().g_Token = {0x12, 0x34};
    c().g_strChatText = k.text;
    Msg m = Make(19, 1);
    for (int i = 16; i < 272; ++i) m[i] = 0xEE;  // leftovers must go
    ASSERT_TRUE(session::SendMsg(c(), m));
    // SendMsg consumes the chat text, so the next chat starts empty.
    EXPECT_TRUE(c().g_strChatText.empty());
    const auto& ring = c().session.SendBuf;
    for (size_t i = 0; i < k.expectBytes.size(); ++i) EXPECT_EQ(ring[16 + i], k.expectBytes[i]) << i;
    for (int i = 16 + static_cast<int>(k.expectBytes.size()); i < 272; ++i) {
      if (i == 260)
        EXPECT_EQ(ring[i], 0x12);
      else if (i == 261)
        EXPECT_EQ(ring[i], 0x34);
      else
        EXPECT_EQ(ring[i], 0) << i;
    }
  }
}

// A type-19 chat with no text is refused and queues nothing.
TEST_F(RingsTest, ChatWithoutTextIsNotQueuedButPropChatKeepsItsBytes) {
  c().g_strChatText.clear();
  Msg chat = Make(19, 1);
  EXPECT_FALSE(session::SendMsg(c(), chat));
  EXPECT_EQ(session::SendHeld(c()), 0);

  Msg prop = Make(19, 1);
  // 272 stored big-endian in bytes 236-239 gives 00 00 01 10. With that value present, the bytes
  // from 16 are kept, not replaced by the chat text.
  PutU32BE(prop, 236, 272);
  PutBytes(prop, 16, "keep");
  EXPECT_TRUE(session::SendMsg(c(), prop));
  EXPECT_EQ(c().session.SendBuf[16], 'k');
  EXPECT_EQ(c().session.SendBuf[239], 0x10);  // 272 = 0x110, big-endian
}

// 127 messages fit in the send ring; the 128th is refused and counted in sendOverflows.
TEST_F(RingsTest, A128thQueuedMessageIsRefusedAndTheOthersGoOutInOrder) {
  for (int i = 0; i < 127; ++i) {
    Msg m = Make(24, 1);
    // Byte 7 numbers each message so that the send order can be checked.
    m[7] = static_cast<uint8_t>(i);
    ASSERT_TRUE(session::SendMsg(c(), m)) << i;
  }
  Msg extra = Make(24, 1);
  extra[7] = 0xFF;
  EXPECT_FALSE(session::SendMsg(c(), extra));
  EXPECT_EQ(c().session.sendOverflows, 1);
  EXPECT_EQ(session::SendHeld(c()), 127 * 272);
  t.socket.TakeSent();
  // Each SendPump writes one queued message.
  for (int i = 0; i < 127; ++i) session::SendPump(c());
  auto sent = t.socket.TakeSent();
  ASSERT_EQ(sent.size(), 127u * 272);
  for (int i = 0; i < 127; ++i) EXPECT_EQ(sent[i * 272 + 7], i);
  // Pumping an empty ring clears Send_Flag.
  session::SendPump(c());
  EXPECT_FALSE(c().Send_Flag);
}

// Each hold flag keeps back one type-45 message and is then cleared: a goes to SmokeMsg and d to
// SmokeMsg2, so only b and e are written.
TEST_F(RingsTest, SmokeMessagesAreHeldBackOnceEach) {
  auto smoke = [](unsigned value) {
    Msg m = Make(45, 1);
    m[8] = static_cast<uint8_t>(value >> 8);
    m[9] = static_cast<uint8_t>(value & 0xFF);
    return m;
  };
  c().g_bHoldSmoke = true;
  c().g_bHoldSmoke2 = true;
  Msg a = smoke(1032);      // K = 129
  Msg b = smoke(1032 + 7);  // still 129
  Msg d = smoke(386 * 8);   // K = 386
  Msg e = smoke(386 * 8);
  for (Msg* m : {&a, &b, &d, &e}) session::SendMsg(c(), *m);
  t.socket.TakeSent();
  for (int i = 0; i < 4; ++i) session::SendPump(c());
  auto sent = t.socket.TakeSent();
  ASSERT_EQ(sent.size(), 2u * 272);
  EXPECT_EQ(sent[9], (1032 + 7) & 0xFF);
  EXPECT_EQ(c().SmokeMsg[9], 1032 & 0xFF);
  EXPECT_EQ(c().SmokeMsg2[3], 45);
  EXPECT_FALSE(c().g_bHoldSmoke);
  EXPECT_FALSE(c().g_bHoldSmoke2);
  // The automation state shows the held messages byte for byte.
  const nlohmann::json state = run::StateJson(c());
  // StateJson gives the held messages as hex, two characters per byte, so byte n starts at offset
  // 2n. The string is 544 characters for 272 bytes.
  const std::string held = state["SmokeMsg"].get<std::string>();
  ASSERT_EQ(held.size(), 2u * 272);
  EXPECT_EQ(held.substr(6, 2), "2d");                                      // byte 3: type 45
  EXPECT_EQ(held.substr(16, 4), "0408");                                   // bytes 8-9: 1032
  EXPECT_EQ(state["SmokeMsg2"].get<std::string>().substr(16, 4), "0c10");  // 386 x 8
}

// A leave (type 16, byte 15 = 0), once pumped, minimises the table and posts SC_RESTORE to the
// lobby.
TEST_F(RingsTest, LeaveMessageMinimisesTableAndRestoresLobby) {
  Msg leave = Make(16, 1);
  leave[15] = 0;
  session::SendMsg(c(), leave);
  t.lobby.posted.clear();
  session::SendPump(c());
  EXPECT_TRUE(c().MainForm.form.Minimized());
  EXPECT_EQ(t.HallCommands(), std::vector<uint32_t>{platform::SC_RESTORE});

  // Without a lobby the program ends instead.
  session::SendMsg(c(), leave);
  // With no lobby window to restore, pumping the leave ends the program with status 0.
  t.lobby.windows.clear();
  EXPECT_EQ(t.Catch([&] { session::SendPump(c()); }), 0);
}

// A message pumped after the socket closes is discarded, not kept for a later connection.
TEST_F(RingsTest, QueuedMessageIsDroppedWhileNotConnected) {
  Msg m = Make(24, 1);
  session::SendMsg(c(), m);
  t.socket.Close();
  t.socket.TakeSent();
  session::SendPump(c());
  EXPECT_TRUE(t.socket.TakeSent().empty());
  EXPECT_EQ(session::SendHeld(c()), 0);
}

// ResetTable and ResetSession clear hands and per-game counters. Whole and partial messages in the
// rings survive both.
TEST_F(RingsTest, ResetsClearHandsResetSessionKeepsWhatTheRingsHold) {
  for (auto& rec : c().custom) {
    for (auto& card : rec.card) card.pic = 5;
    rec.cardNum = 10;
  }
  c().g_bInGame = true;
  c().g_nInfoCount = 3;
  // The read index away from 0: one message taken, then a whole message and
  // half of the next waiting, and a keep-alive queued.
  Receive(Bytes(GoldPlus(1)));
  ASSERT_TRUE(protocol::TakeMessage(c()));
  const std::vector<uint8_t> second = Bytes(GoldPlus(10)), third = Bytes(GoldPlus(100));
  std::vector<uint8_t> waiting = second;
  // The third message is cut after 136 bytes, so the receive ring holds 272 + 136 bytes.
  waiting.insert(waiting.end(), third.begin(), third.begin() + 136);
  Receive(waiting);
  Msg m = Make(24, 1);
  session::SendMsg(c(), m);
  t.socket.TakeSent();

  session::ResetTable(c());
  // Card 5 of seat 3 is cleared while card 6 keeps its value, which marks how far ResetTable
  // clears.
  EXPECT_EQ(c().custom[3].card[5].pic, -1);
  EXPECT_EQ(c().custom[3].card[6].pic, 5);
  EXPECT_EQ(c().custom[3].cardNum, 0);
  EXPECT_FALSE(c().g_bInGame);
  EXPECT_EQ(c().g_nInfoCount, 0);
  EXPECT_EQ(session::RecvHeld(c()), 272 + 136);

  // ResetSession moves the held bytes so that both rings start at 0. Card 12 of seat 1 is cleared
  // and card 13 keeps its value.
  session::ResetSession(c());
  EXPECT_EQ(c().custom[1].card[12].pic, -1);
  EXPECT_EQ(c().custom[1].card[13].pic, 5);
  EXPECT_EQ(c().play.g_nHintScan, -1);
  // Both rings start again at index 0 with nothing lost: the waiting message
  // and the rest of the cut one still frame correctly, the keep-alive goes out.
  EXPECT_EQ(c().session.RecvRead, 0);
  EXPECT_EQ(c().session.SendRead, 0);
  ASSERT_EQ(session::RecvHeld(c()), 272 + 136);
  const auto gold = c().userinfo[0].gold;
  ASSERT_TRUE(protocol::TakeMessage(c()));
  EXPECT_EQ(c().userinfo[0].gold, gold + 10);
  // The last 136 bytes complete the cut message: 10 + 100 = 110 gold in all.
  Receive(std::vector<uint8_t>(third.begin() + 136, third.end()));
  ASSERT_TRUE(protocol::TakeMessage(c()));
  EXPECT_EQ(c().userinfo[0].gold, gold + 110);
  ASSERT_EQ(session::SendHeld(c()), 272);
  session::SendPump(c());
  const std::vector<uint8_t> sent = t.socket.TakeSent();
  ASSERT_EQ(sent.size(), 272u);
  EXPECT_EQ(sent[3], 24);

  // Emptying both rings is ResetRings' job (start-up, a new connection).
  Receive(Bytes(GoldPlus(1)));
  // Only ResetRings discards what both rings hold.
  session::ResetRings(c());
  EXPECT_EQ(session::RecvHeld(c()), 0);
  EXPECT_EQ(session::SendHeld(c()), 0);
}

}  // namespace

// Patches: wires, shared buffers, the processing order, statuses and MIDI
// reaching wired inputs at their clocks, and wiring errors.
#include "host_test_util.h"

using namespace vxhost;
using namespace hosttest;

// The adding order is the reverse of the wire order, so only the wire can put a first. Run the
// other way round, b would read a's output buffer before a had filled it for that block.
TEST(Patch, AudioFlowsThroughTwoInstancesInWireOrder) {
    Host host;
    Instance& b = host.AddInstance(FixturePath(), "b");  // added first, runs second
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.Connect("a.Out", "b.In");
    EXPECT_EQ(host.Order(), (std::vector<Instance*>{&a, &b}));
    std::vector<float> in(100);
    // Steps of 1/128 are exact in a float, and so are doubling and halving them. The product of
    // the two gains is 1, which lets the check below ask for equality without a tolerance.
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i) / 128.0f;
    host.FeedInput("a", "In", in);
    host.SetPinValue("a", "Gain", 2.0);
    host.SetPinValue("b", "Gain", 0.5);
    host.RecordOutput("b", "Out");
    // 100 samples reach past the first block of 64, so the hand-over from a to b is also checked
    // across a block boundary.
    host.Run(100);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(host.Recorded("b", "Out")[i], in[i]) << i;
    // The wired input reads the output's buffer itself.
    EXPECT_EQ(b.Pin(IN).buffer, a.Pin(OUT).buffer);
}

// An action running inside a's turn reports a status for a later clock of the same block. As b
// runs after a, the host can still deliver it to b at the exact sample and split b's block there.
TEST(Patch, StatusReportedInsideABlockReachesTheWiredInputAtItsClock) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    host.Connect("a.Out", "b.In");
    host.RunBlock();  // 0..63
    // While a runs the block 64..127, at clock 80 it reports Out's status
    // effective at 90.
    host.ScheduleAction("a", 80, [&] { Command(a, Id("stat"), {90, ST_STREAMING}); });
    // This is the second block, so absolute clocks and offsets in the block differ by 64: the
    // action at 80 is offset 16, the status at 90 is offset 26.
    host.RunBlock();
    auto b_events = host.GetTranscript().Select(EntryKind::Event, b.Id());
    ASSERT_FALSE(b_events.empty());
    EXPECT_EQ(b_events.back().event.type, ET_PIN_UPDATE);
    EXPECT_EQ(b_events.back().event.time_stamp, 90u);
    EXPECT_EQ(b_events.back().event.data1, ST_STREAMING);
    // For a pin update, the event's ptr carries the pin's audio-side index and data1 the status.
    EXPECT_EQ(b_events.back().event.ptr, b.Pin(IN).info.audio_index);
    EXPECT_EQ(PinReports(host, b).back(), std::make_pair(0, int32_t(ST_STREAMING)));
    // a was cut at its action (80), b at the status (90).
    auto a_calls = ProcessCalls(host, a);
    auto b_calls = ProcessCalls(host, b);
    using Calls = std::vector<std::pair<int32_t, int32_t>>;
    // Pairs are offset and length, and each block's pairs add up to 64: 16 + 48 for a, 26 + 38 for
    // b. Only the last two calls are compared because the first block left its own calls before
    // them.
    EXPECT_EQ(Calls(a_calls.end() - 2, a_calls.end()), (Calls{{0, 16}, {16, 48}}));
    EXPECT_EQ(Calls(b_calls.end() - 2, b_calls.end()), (Calls{{0, 26}, {26, 38}}));
    EXPECT_EQ(a.Pin(OUT).status, ST_STREAMING);
    EXPECT_EQ(b.Pin(IN).status, ST_STREAMING);
}

TEST(Patch, StatusOfAnOutputReachesEveryWiredInput) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    Instance& c = host.AddInstance(Fixture2150Path(), "c");
    host.Connect("a.Out", "b.In");
    host.Connect("a.Out", "c.Extra In");
    host.Start();
    // The command is given between Start and the first block, so the status for clock 3 is already
    // waiting when that block runs.
    Command(a, Id("stat"), {3, ST_CHANGED});
    host.RunBlock();
    EXPECT_EQ(PinReports(host, b).back(), std::make_pair(0, int32_t(ST_CHANGED)));
    // The 2150 fixture's numbers count the panel-side pin "Panel" too, so Extra In, eleventh in
    // the pin table, is 10.
    EXPECT_EQ(PinReports(host, c).back(), std::make_pair(10, int32_t(ST_CHANGED)));
}

TEST(Patch, MidiReachesWiredMidiInputsAtItsClock) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    Instance& old = host.AddInstance(Fixture2150Path(), "old");
    host.Connect("a.MIDI Out", "b.MIDI In");
    host.Connect("a.MIDI Out", "old.MIDI In");
    host.Connect("old.MIDI Out", "b.MIDI In");  // MIDI inputs take several wires
    const int32_t note_on = VX_PackMidi(0x90, 60, 100);
    // Two clocks are in play: the module sends at 20 but stamps the message 45, and the inputs
    // must see it at 45.
    host.ScheduleAction("a", 20, [&] { Command(a, Id("midi"), {45, note_on}); });
    host.RunBlock();
    auto midi = Reports(host, b, Id("midi"));
    // Exactly one message: b is also wired from old's MIDI Out, so a second one here would mean
    // old had passed on what it received.
    ASSERT_EQ(midi.size(), 1u);
    EXPECT_EQ(WordAt(midi[0], 0), 45);
    EXPECT_EQ(WordAt(midi[0], 1), note_on);
    // MIDI In is ninth in the pin table, position 8 from zero. The audio-side index leaves out
    // "Panel" and gives 7, while the 2150 numbering below keeps it and gives 8.
    EXPECT_EQ(WordAt(midi[0], 2), 7);  // b's MIDI In, audio-side index
    auto old_midi = Reports(host, old, Id("midi"));
    ASSERT_EQ(old_midi.size(), 1u);
    EXPECT_EQ(WordAt(old_midi[0], 2), 8);  // revision 2150 numbering
    auto sent = host.GetTranscript().Requests(a.Id(), HM_SEND_MIDI);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].index, a.Pin(MIDI_OUT).info.audio_index);
    EXPECT_EQ(sent[0].value, note_on);
    // The recorded request holds the message's time stamp in ptr, while clock is the moment the
    // module made the request.
    EXPECT_EQ(uint32_t(sent[0].ptr), 45u);
    EXPECT_EQ(sent[0].clock, 20u);
}

TEST(Patch, MidiFromTheUserReachesAnInput) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    host.SendMidi("a", "MIDI In", 30, VX_PackMidi(0x80, 60, 0));
    host.RunBlock();
    auto midi = Reports(host, a, Id("midi"));
    ASSERT_EQ(midi.size(), 1u);
    EXPECT_EQ(WordAt(midi[0], 0), 30);
}

TEST(Patch, WiringErrorsAreOneLineNamingTheWire) {
    Host host;
    host.AddInstance(FixturePath(), "a");
    host.AddInstance(FixturePath(), "b");
    struct Case {
        std::string from, to, expected;
    };
    const Case cases[] = {
        {"x.Out", "b.In", "wire x.Out -> b.In: no instance 'x'"},
        // No name near: every pin of the fixture's header table, in its order.
        {"a.Nope", "b.In",
         "wire a.Nope -> b.In: instance 'a' has no pin 'Nope'; its pins: 'In', 'Panel', "
         "'Out', 'Gain', 'Mode', 'Count', 'Flag', 'Name', 'MIDI In', 'MIDI Out', 'Extra In'"},
        {"a.Otu", "b.In", "wire a.Otu -> b.In: instance 'a' has no pin 'Otu'; did you mean 'Out'?"},
        {"a.out", "b.In",
         "wire a.out -> b.In: instance 'a' has no pin 'out'; did you mean 'Out'? (the names "
         "differ only in case)"},
        {"a.In", "b.In", "wire a.In -> b.In: 'In' is not an output"},
        {"a.Out", "b.Out", "wire a.Out -> b.Out: 'Out' is not an input"},
        {"a.Out", "b.Gain", "wire a.Out -> b.Gain: types differ (audio to float)"},
        {"a.Out", "b.Panel", "wire a.Out -> b.Panel: 'Panel' is a panel-side pin"},
        {"a.Out", "a.In", "wire a.Out -> a.In: the wire closes a cycle"},
        {"aOut", "b.In", "wire aOut -> b.In: 'aOut' is not 'instance.pin'"},
    };
    // All cases share one host, so a refused wire must leave nothing behind that would change the
    // error of a later case.
    for (const Case& c : cases) {
        const std::string message = ErrorOf([&] { host.Connect(c.from, c.to); });
        EXPECT_EQ(message, c.expected);
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    host.Connect("a.Out", "b.In");
    // Repeating the same wire and bringing a second source to a taken input give different
    // messages; only the latter, below, names the source already there.
    EXPECT_EQ(ErrorOf([&] { host.Connect("a.Out", "b.In"); }),
              "wire a.Out -> b.In: already wired");
    EXPECT_EQ(ErrorOf([&] { host.Connect("b.Out", "a.In"); }),
              "wire b.Out -> a.In: the wire closes a cycle");
    host.AddInstance(FixturePath(), "c");
    EXPECT_EQ(ErrorOf([&] { host.Connect("c.Out", "b.In"); }),
              "wire c.Out -> b.In: 'In' is already wired from a.Out");
    EXPECT_EQ(ErrorOf([&] { host.SetPinValue("b", "In", 1.0); }),
              "value b.In: the pin is wired");
    // b's Extra In is still unwired at this point, so the refusal comes from the start alone.
    // Adding instances is closed from here on as well.
    host.Start();
    EXPECT_EQ(ErrorOf([&] { host.Connect("c.Out", "b.Extra In"); }),
              "wire c.Out -> b.Extra In: the patch has started");
    EXPECT_NE(ErrorOf([&] { host.AddInstance(FixturePath(), "d"); }), "");
}

TEST(Patch, InstanceNamesAreChecked) {
    Host host;
    host.AddInstance(FixturePath(), "a");
    EXPECT_EQ(ErrorOf([&] { host.AddInstance(FixturePath(), "a"); }), "instance 'a': name taken");
    // A dot separates instance from pin in names such as "a.Out", so an instance name may not
    // contain one.
    EXPECT_NE(ErrorOf([&] { host.AddInstance(FixturePath(), "a.b"); }), "");
    EXPECT_NE(ErrorOf([&] { host.AddInstance(FixturePath(), ""); }), "");
}

TEST(Patch, ChainOrderIsTopological) {
    Host host;
    Instance& c = host.AddInstance(FixturePath(), "c");
    Instance& b = host.AddInstance(FixturePath(), "b");
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& d = host.AddInstance(FixturePath(), "d");
    host.Connect("b.Out", "c.In");
    host.Connect("a.Out", "b.In");
    host.Connect("a.MIDI Out", "c.MIDI In");
    // a and d wait for nothing and come in adding order; b follows once a is placed, and c last,
    // as it needs both a and b. Taking the earliest added instance that is ready at each step
    // would give a, b, c, d instead.
    EXPECT_EQ(host.Order(), (std::vector<Instance*>{&a, &d, &b, &c}));
}

// Instances that no wire orders run in the order they were added, the first
// added first; a wire moves only the instance it feeds behind its source.
TEST(Patch, UnwiredInstancesRunInTheOrderAdded) {
    Host host;
    Instance& a = host.AddInstance(FixturePath(), "a");
    Instance& b = host.AddInstance(FixturePath(), "b");
    Instance& c = host.AddInstance(FixturePath(), "c");
    Instance& d = host.AddInstance(FixturePath(), "d");
    host.Connect("d.Out", "b.In");
    // b is second by adding order but has to wait for d, while a, c and d keep their places
    // relative to each other.
    EXPECT_EQ(host.Order(), (std::vector<Instance*>{&a, &c, &d, &b}));
}

TEST(Patch, ValueOutputsCarryTheirValueToWiredInputsWithTheStatus) {
    Host host;
    Instance& v = host.AddInstance(VX_VALUE_FIXTURE, "v");
    Instance& f = host.AddInstance(FixturePath(), "f");
    host.Connect("v.Value Out", "f.Gain");
    host.Connect("v.Text Out", "f.Name");
    host.RunBlock();
    const float three = 3.0f;
    int32_t bits;
    // Command arguments are 32-bit integers, so the float travels as its bit pattern; a plain
    // conversion would send the integer 3.
    std::memcpy(&bits, &three, 4);
    host.ScheduleAction("v", 70, [&] { Command(v, Id("set "), {bits}); });
    host.RunBlock();
    // Both statuses reached f at 70, the values written before each.
    auto events = host.GetTranscript().Select(EntryKind::Event, f.Id());
    // The two newest events are indexed from the end, so at least two must exist before going on.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].event.time_stamp, 70u);
    EXPECT_EQ(events[events.size() - 2].event.ptr, f.Pin(GAIN).info.audio_index);
    EXPECT_EQ(events.back().event.ptr, f.Pin(NAME).info.audio_index);
    // Name is eighth in the pin table, and without "Panel" its audio-side index is 6.
    EXPECT_EQ(PinReports(host, f).back(), std::make_pair(6, int32_t(ST_CHANGED)));
    auto vals = Ask(host, f, Id("vals"));
    EXPECT_EQ(FloatAt(vals, 0), 3.0f);
    // The text follows 16 bytes of numeric values in the reply, the first of which is the gain
    // read above.
    EXPECT_EQ(std::string(vals.begin() + 16, vals.end()), "text 3");
    EXPECT_EQ(host.GetPin("v", "Value Out").value.number, 3.0);
    EXPECT_EQ(host.GetPin("f", "Name").value.text, "text 3");
}

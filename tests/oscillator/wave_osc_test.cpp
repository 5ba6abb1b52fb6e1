// wave_osc as the host sees it: identity and pins, the host-version notice,
// open's conversation with the host, the Active switch and sleep, the
// choice of generator, and the panel side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "declared_pins.h"
#include "osc_test_support.h"
#include "vx_platform/platform.h"

namespace {

using osctest::OscRig;

enum : int32_t { ACTIVE = 6, SYNC_PHASE_IN = 7, WAVEFORM = 10, OUTPUT = 12, SYNC_PHASE_OUT = 13 };

TEST(WaveOscModule, IdentityAndPinsAsTheHostSeesThem) {
    const vxhost::ModuleDescription d =
        vxhost::DescribeModule(vxtest::ModulePath("wave_osc.vxm"));
    EXPECT_EQ(d.identity.name, "VARoza");
    EXPECT_EQ(d.identity.id, "VARoza");
    EXPECT_EQ(d.identity.about, "");
    EXPECT_EQ(d.identity.flags, 256);
    EXPECT_EQ(d.identity.sdk_version, 2230);
    EXPECT_TRUE(d.has_panel);
    EXPECT_TRUE(d.panel_pins.empty());
    // Every pin has a VXPin, hidden ones included.
    vxtest::ExpectPins(d.pins, {
        {"", DR_SETTING, DT_CHOICE, "0", "0,1,2", 0x8502},
        {"", DR_SETTING, DT_STRING, nullptr, nullptr, 0x8502},
        {"", DR_SETTING, DT_STRING, nullptr, nullptr, 0x8502},
        {"", DR_SETTING, DT_STRING, nullptr, nullptr, 0x8500},
        {"Pitch", DR_IN, DT_FSAMPLE, "5", "10,0.01,10,0.01", 0},
        {"Pulse Width", DR_IN, DT_FSAMPLE, "0", "10,-10,10,-10", 0},
        {"Active", DR_IN, DT_FSAMPLE, "0", nullptr, 0},
        {"Sync Phase In", DR_IN, DT_FSAMPLE, "0", nullptr, 0},
        {"Soft Sync", DR_IN, DT_FSAMPLE, "0", nullptr, 0},
        {"Initial Phase", DR_IN, DT_FSAMPLE, "0", nullptr, 0},
        {"Waveform", DR_IN, DT_CHOICE, "0",
         "Sine,Sawtooth,Ramp,Square(PW),Pulse(PW),Bi-Pulse(PW),Triangle,VintageSaw,ExpSaw,"
         "Morph Triangle,Parabola,Saw-Square,BPF Noise,White Noise,Saw minBLEP,Sqr minBlep",
         0},
        {"Freq Scale", DR_SETTING, DT_CHOICE, "0", "1 Volt/Octave,1 Volt/KHz", 0},
        {"Output", DR_OUT, DT_FSAMPLE, nullptr, nullptr, 0},
        {"Sync Phase Out", DR_OUT, DT_FSAMPLE, nullptr, nullptr, 0},
    });
    // Index 1 offers nothing, but the version is written all the same.
    auto library = vxhost::Library::Load(vxtest::ModulePath("wave_osc.vxm"));
    VXModuleProperties p = {nullptr, nullptr, nullptr, 7, 7, 0};
    EXPECT_EQ(library->GetModuleProperties(1, &p), 0);
    EXPECT_EQ(p.sdk_version, 2230);
    EXPECT_EQ(p.name, nullptr);
    EXPECT_EQ(p.extra_flags, 7) << "left alone for index 0 too";
    EXPECT_EQ(library->GetModuleProperties(0, &p), 1);
    EXPECT_EQ(p.extra_flags, 7);
}

TEST(WaveOscModule, OldHostIsWarnedOnceAndTheModuleWorks) {
    for (int32_t version : {95989, 95990}) {
        SCOPED_TRACE(version);
        osctest::SeededDir dir;
        vxhost::HostConfig config = osctest::OscConfig(dir.Path());
        config.host_version = version;
        vxhost::Host host(config);
        host.AddInstance(vxtest::ModulePath("wave_osc.vxm"), "osc");
        host.SetPinValue("osc", "Active", 5.0);
        host.RecordOutput("osc", "Output");
        host.Run(64);
        if (version < 95990) {
            ASSERT_EQ(host.Messages().size(), 1u);
            EXPECT_EQ(host.Messages()[0].caption, "VAROza");
            EXPECT_EQ(host.Messages()[0].text,
                      "Your Vantorix version is too old\nfor this version of VAROza!\n"
                      "Please update Vantorix!");
        } else {
            EXPECT_TRUE(host.Messages().empty());
        }
        EXPECT_NE(host.Recorded("osc", "Output")[10], 0.0f) << "plays either way";
    }
}

// Open reports both outputs streaming, tells the panel the tables are
// loaded (300 bytes), and ends silent with both outputs changed.
TEST(WaveOscModule, OpenTalksToTheHostInOrder) {
    OscRig osc;
    osc.Run(64);
    const auto& transcript = osc.rig.host.GetTranscript();
    std::vector<std::string> seen;
    for (const auto& e : transcript.Requests(osc.rig.module.Id())) {
        switch (e.opcode) {
        case HM_PIN_STATUS:
            seen.push_back("status " + std::to_string(e.index) + " " + std::to_string(e.value));
            break;
        case HM_SEND_TO_GUI:
            seen.push_back("gui " + std::to_string(e.value) + " " + std::to_string(e.index));
            break;
        case HM_PROCESS_CHANGED: seen.push_back("process"); break;
        case HM_HOST_VERSION: seen.push_back("version"); break;
        default: break;
        }
    }
    const std::vector<std::string> expected = {
        "version",
        "status 12 2", "status 13 2",        // streaming, before the tables
        "gui " + std::to_string(0x617465) + " 300",
        "process",                           // GenerateSilence
        "status 12 1", "status 13 1",        // silent
        // The host's first status events: Active (0), Sync Phase In and
        // Waveform each select again, and silence reports again.
        "status 12 1", "status 13 1", "status 12 1", "status 13 1", "status 12 1", "status 13 1",
    };
    EXPECT_EQ(seen, expected);
    const auto messages = transcript.GuiMessages(osc.rig.module.Id(), 0x617465);
    ASSERT_EQ(messages.size(), 1u);
    std::vector<uint8_t> text(300, 0);
    std::memcpy(text.data(), "Table loaded...", 15);
    EXPECT_EQ(messages[0], text);
}

// Silence: zeros for one block, then HM_SLEEP at every call.
TEST(WaveOscModule, InactiveWritesOneBlockOfZerosThenSleepsEveryCall) {
    OscRig osc(44100.0f, 64);
    osc.Set("Pitch", 3.0);
    for (int block = 0; block < 3; ++block) osc.rig.host.RunBlock(32);
    // 32 + 32 frames reach the block size: the second call asks to sleep.
    const auto sleeps = osc.rig.Requests(HM_SLEEP);
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0].clock, 32u);
    for (float s : osc.Out()) ASSERT_EQ(s, 0.0f);
    // A sleeping module gets no calls; an event wakes it, and each call
    // asks again.
    osc.Set("Pitch", 4.0);
    osc.rig.host.RunBlock(16);
    EXPECT_EQ(osc.rig.Requests(HM_SLEEP).size(), 2u);
    osc.rig.host.RunBlock(16);
    EXPECT_EQ(osc.rig.Requests(HM_SLEEP).size(), 2u) << "asleep: not called";
    for (float s : osc.Out()) ASSERT_EQ(s, 0.0f);
}

// The Active input switches the oscillator; the table of cases follows it
// from silence through several changes.
TEST(WaveOscModule, ActiveSwitchesBetweenSilenceAndTheGenerator) {
    OscRig osc;
    auto statuses = [&osc] {
        std::vector<int32_t> out;
        for (const auto& e : osc.rig.Requests(HM_PIN_STATUS)) {
            if (e.index == OUTPUT) out.push_back(e.value);
        }
        return out;
    };
    auto last_block_energy = [&osc] {
        double e = 0;
        const auto& out = osc.Out();
        for (size_t i = out.size() - 64; i < out.size(); ++i) e += double(out[i]) * out[i];
        return e;
    };
    osc.Run(64);
    // Open, then Active, Sync Phase In and Waveform at the start, each silent.
    EXPECT_EQ(statuses(), (std::vector<int32_t>{ST_STREAMING, ST_CHANGED, ST_CHANGED, ST_CHANGED,
                                                ST_CHANGED}));
    EXPECT_EQ(last_block_energy(), 0.0);

    const struct {
        const char* why;
        double volts;               // set, when nothing is fed
        std::vector<float> active;  // fed (streaming) for two blocks
        bool playing;
        std::vector<int32_t> new_statuses;
    } cases[] = {
        {"non-zero: reports streaming once and plays", 3.0, {}, true, {ST_STREAMING}},
        {"another non-zero value changes nothing", 7.0, {}, true, {}},
        {"streaming through 0 keeps it running", 0.0,
         {0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const size_t before = statuses().size();
        if (c.active.empty()) {
            osc.Set("Active", c.volts);
        } else {
            std::vector<float> feed;
            while (feed.size() < 128) feed.insert(feed.end(), c.active.begin(), c.active.end());
            osc.Feed("Active", feed);
        }
        osc.Run(64);
        EXPECT_EQ(last_block_energy() > 0.0, c.playing);
        const std::vector<int32_t> all = statuses();
        EXPECT_EQ(std::vector<int32_t>(all.begin() + before, all.end()), c.new_statuses);
    }
}

TEST(WaveOscModule, ActiveZeroStaticSilencesAgain) {
    OscRig osc;
    osc.Set("Active", 5.0);
    osc.Run(128);
    osc.Set("Active", 0.0);
    osc.Run(128);
    for (size_t i = 128; i < 256; ++i) ASSERT_EQ(osc.Out()[i], 0.0f);
    const auto statuses = osc.rig.Requests(HM_PIN_STATUS);
    EXPECT_EQ(statuses.back().value, ST_CHANGED);
}

// Only the Active handler switches the oscillator: a Waveform outside the
// list leaves silence in place, and a valid one later plays without
// toggling Active again.
TEST(WaveOscModule, WaveformOutsideTheListKeepsTheFunctionUntilAValidOne) {
    OscRig osc;
    osc.Run(64);
    vxhost::Host& host = osc.rig.host;
    int16_t* waveform = static_cast<int16_t*>(host.GetPin("m", "Waveform").info.variable);
    // The host refuses values outside the list, so the test writes the
    // variable itself and hands the module the status event.
    vxhost::AudioSide& audio = osc.rig.module.Audio();
    auto waveform_event = [&host, &audio](int16_t* variable, int16_t value) {
        const uint32_t clock = host.Clock();
        host.ScheduleAction("m", clock, [&audio, variable, value, clock] {
            *variable = value;
            VxEvent e = {};
            e.time_stamp = clock;
            e.type = ET_PIN_UPDATE;
            e.data1 = ST_CHANGED;
            e.ptr = WAVEFORM;
            audio.DeliverEventRaw(e, clock);
        });
        // A status event of another pin wakes the sleeping module, as the
        // host's own event for Waveform would.
        host.SetPinValue("m", "Pulse Width", value);
    };
    waveform_event(waveform, 16);
    osc.Set("Active", 5.0);
    osc.Run(128);
    for (size_t i = 64; i < osc.Out().size(); ++i) ASSERT_EQ(osc.Out()[i], 0.0f);
    waveform_event(waveform, 2);  // Ramp
    osc.Run(64);
    EXPECT_NE(osc.Out().back(), 0.0f) << "plays without another Active change";
    // While playing, -1 leaves the Ramp installed.
    waveform_event(waveform, -1);
    osc.Run(64);
    EXPECT_NE(osc.Out().back(), 0.0f);
}

// Sync Phase In streaming selects the synced generators, a static one the
// free-running ones again; each selection restarts at Initial Phase.
TEST(WaveOscModule, SyncStreamingSwitchesGeneratorsAndRestartsThePhase) {
    OscRig osc;
    osc.Set("Waveform", "VintageSaw");
    osc.Set("Initial Phase", 2.5);
    osc.Set("Active", 5.0);
    osc.Run(64);
    osc.Feed("Sync Phase In", std::vector<float>(64, 0.5f));  // streams, then stops
    osc.Run(192);
    const std::vector<float>& out = osc.Out();
    const std::vector<float>& phase = osc.Phase();
    EXPECT_EQ(phase[0], 0.25f);
    EXPECT_EQ(phase[64], 0.25f) << "selection restarts the phase";
    EXPECT_EQ(phase[128], 0.25f) << "and again when the input stops";
    for (size_t i = 0; i < 64; ++i) {
        ASSERT_EQ(out[64 + i], -out[i]) << "synced VintageSaw is upside down; " << i;
        ASSERT_EQ(out[128 + i], out[i]) << "free-running again; " << i;
    }
}

// Freq Scale alone does not reselect: the phase runs on, and the next frame
// plays the new scale.
TEST(WaveOscModule, FreqScaleTakesEffectAtTheNextFrame) {
    OscRig osc;
    osc.Set("Pitch", 1.0);  // 27.5 Hz, or 1 kHz
    osc.Set("Active", 5.0);
    osc.Run(64);
    osc.Set("Freq Scale", "1 Volt/KHz");
    osc.Run(64);
    const std::vector<float>& phase = osc.Phase();
    const double before = phase[63] - phase[62];
    const double after = phase[100] - phase[99];
    EXPECT_NEAR(before * 44100.0, 27.5, 0.01);
    EXPECT_NEAR(after * 44100.0, 1000.0, 0.1);
    EXPECT_NEAR(phase[64] - phase[63], before, 1e-6) << "no restart at the change";
}

// ---- Panel side ----------------------------------------------------------------------

TEST(WaveOscPanel, IdleRedrawsOnTheFirstAndEvery128thTick) {
    OscRig osc;
    osc.rig.host.OpenPanel("m");
    vxhost::PanelSide& panel = osc.rig.module.Panel();
    EXPECT_TRUE(panel.IdleRequested());
    auto redraws = [&osc] {
        return osc.rig.host.GetTranscript().PanelRequests(osc.rig.module.Id(), HG_REDRAW).size();
    };
    std::vector<size_t> after;
    for (int tick = 1; tick <= 257; ++tick) {
        ASSERT_TRUE(panel.Idle());
        if (tick == 1 || tick == 2 || tick == 128 || tick == 129 || tick == 257) after.push_back(redraws());
    }
    EXPECT_EQ(after, (std::vector<size_t>{1, 1, 1, 2, 3}));
    // Any message from the audio side redraws.
    const char data[3] = {1, 2, 3};
    panel.SendDspMessage(42, data, 3);
    EXPECT_EQ(redraws(), 4u);
    // Open's "Table loaded..." is such a message.
    osc.Run(64);
    EXPECT_EQ(redraws(), 5u);
}

TEST(WaveOscPanel, ConstructionRequestsAndRestoredInitialise) {
    OscRig osc;
    osc.rig.host.OpenPanel("m", true);
    const auto& t = osc.rig.host.GetTranscript();
    const auto r4 = t.PanelRequests(osc.rig.module.Id(), HG_REQUEST_4);
    const auto r3 = t.PanelRequests(osc.rig.module.Id(), HG_REQUEST_3);
    const auto r11 = t.PanelRequests(osc.rig.module.Id(), HG_REQUEST_11);
    ASSERT_EQ(r4.size(), 1u);
    ASSERT_EQ(r3.size(), 1u);
    ASSERT_EQ(r11.size(), 1u);
    EXPECT_EQ(r3[0].index, 100);
    EXPECT_EQ(r3[0].value, 20);
    EXPECT_TRUE(osc.rig.module.Panel().IdleRequested()) << "restored starts idle ticks too";
    osc.rig.host.CloseInstance("m");
    const auto idle = t.PanelRequests(osc.rig.module.Id(), HG_SET_IDLE);
    ASSERT_EQ(idle.size(), 2u);
    EXPECT_EQ(idle[0].index, 1);
    EXPECT_EQ(idle[1].index, 0) << "destruction stops the ticks";
}

// Paint fills (width + 1) x (height + 1) pixels black from the origin with a
// brush it creates and frees.
TEST(WaveOscPanel, PaintsABlackBoxOnePixelLarger) {
    OscRig osc;
    osc.rig.host.OpenPanel("m");
    const int32_t w = 100, h = 20, cw = 110, ch = 30;
    std::vector<uint32_t> pixels(size_t(cw) * ch, 0x00FFFFFFu);
    vxp::Canvas canvas{pixels.data(), cw, ch};
    const int32_t dc = 777;
    vxp::RegisterCanvas(dc, &canvas);
    const vxp::Brush before = vxp::CreateSolidBrush(0x123456);
    int32_t size[2] = {w, h};
    osc.rig.module.Panel().Dispatch(GO_PAINT, dc, 0, size);
    for (int32_t y = 0; y < ch; ++y) {
        for (int32_t x = 0; x < cw; ++x) {
            const bool inside = x <= w && y <= h;
            ASSERT_EQ(pixels[size_t(y) * cw + x], inside ? 0u : 0x00FFFFFFu) << x << "," << y;
        }
    }
    // The module's brush came next, and is gone.
    EXPECT_FALSE(vxp::FillRect(dc, vxp::Rect{0, 0, 1, 1}, before + 1));
    EXPECT_TRUE(vxp::FillRect(dc, vxp::Rect{0, 0, 1, 1}, before));
    vxp::DeleteBrush(before);
    vxp::RegisterCanvas(dc, nullptr);
}

}  // namespace

namespace {

// The tables live while any opened instance holds them: closing one of two
// instances, or creating and dropping one that never opened, leaves the
// other playing exactly as it would alone (the sanitizer build would also
// see a read of freed tables).
TEST(WaveOscModule, SharedTablesOutliveEveryInstanceButTheLast) {
    osctest::SeededDir dir;
    auto play_alone = [&dir] {
        vxhost::Host host(osctest::OscConfig(dir.Path()));
        host.AddInstance(vxtest::ModulePath("wave_osc.vxm"), "a");
        host.SetPinValue("a", "Waveform", "Triangle");
        host.SetPinValue("a", "Active", 5.0);
        host.RecordOutput("a", "Output");
        host.Run(512);
        return host.Recorded("a", "Output");
    };
    const std::vector<float> alone = play_alone();

    vxhost::Host host(osctest::OscConfig(dir.Path()));
    host.AddInstance(vxtest::ModulePath("wave_osc.vxm"), "a");
    host.AddInstance(vxtest::ModulePath("wave_osc.vxm"), "b");
    host.SetPinValue("a", "Waveform", "Triangle");
    host.SetPinValue("a", "Active", 5.0);
    host.SetPinValue("b", "Active", 5.0);
    host.RecordOutput("a", "Output");
    host.Run(128);
    host.CloseInstance("b");
    host.Run(128);
    {
        // Another host's instance, created and dropped without an open.
        vxhost::Host other(osctest::OscConfig(dir.Path()));
        other.AddInstance(vxtest::ModulePath("wave_osc.vxm"), "never_opened");
    }
    host.Run(256);
    EXPECT_EQ(host.Recorded("a", "Output"), alone);
}

// A host that restarts its processing opens an instance again (Host::Reopen):
// every waveform, free-running and hard-synced, then plays what it played
// after the first open, bit for bit: noise from its seed, BPF Noise's filter
// from rest, no step residual left in the ring, both phases from Initial
// Phase, the pitch computed anew. The inputs repeat with the open: Sync
// Phase In is a ramp of 100 samples, 10 cycles to a run.
TEST(WaveOscModule, OpenedAgainEveryWaveformPlaysAsAfterTheFirstOpen) {
    constexpr int64_t kRun = 1000;
    std::vector<float> ramp;
    for (int64_t i = 0; i < 2 * kRun; ++i) ramp.push_back(float(i % 100) / 100.0f);
    const auto same_bits = [](const std::vector<float>& v) {
        return v.size() == 2 * kRun && std::memcmp(v.data(), v.data() + kRun, kRun * 4) == 0;
    };
    for (int32_t waveform = 0; waveform < 16; ++waveform) {
        for (bool synced : {false, true}) {
            SCOPED_TRACE("waveform " + std::to_string(waveform) + (synced ? ", synced" : ""));
            OscRig osc;
            osc.Set("Waveform", double(waveform));
            osc.Set("Active", 5.0);
            osc.Set("Pitch", 6.3);
            osc.Set("Pulse Width", 2.0);
            osc.Set("Initial Phase", 1.5);
            if (synced) osc.Feed("Sync Phase In", ramp);
            osc.rig.RunOpenedTwice(kRun);
            EXPECT_TRUE(same_bits(osc.Out()));
            EXPECT_TRUE(same_bits(osc.Phase()));
        }
    }
}

}  // namespace

/*
 * Drives the host block by block and compares its buffers before and after the process calls. For
 * each block, Run takes a snapshot of every instance, schedules the cuts, lets the host play and
 * checks once more at the end. A cut's action checks the stretch just played, renews the snapshot
 * and then hands over to the cut callback. Check and Snapshot share one Watch per instance, whose
 * last marks where the unchecked stretch begins. Inputs and recording have to be set up before Run
 * if its blocks are to use them.
 */
#include "run_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "scratch_directory.h"

namespace validator {

namespace {

std::string InstanceName(int32_t i) { return "m" + std::to_string(i); }

bool SameBits(const float* a, const float* b, size_t n) {
    // Comparing memory makes identical NaNs equal and tells 0.0 from -0.0. An empty vector may
    // give a null data(), which memcmp must not get even for zero bytes.
    return n == 0 || std::memcmp(a, b, n * sizeof(float)) == 0;
}

}  // namespace

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && SameBits(a.data(), b.data(), a.size());
}

bool SameBits(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i])) return false;
    return true;
}

// The floating-point control is read in the initialiser list, before the host exists, so a change
// made while a module loads shows up in the checks as well.
RunRig::RunRig(const std::string& path, const RunConfig& config, uint64_t seed)
    : m_config(config), m_seed(seed), m_random(seed), m_caller(ReadFpControl()) {
    vxhost::HostConfig host;
    host.sample_rate = config.sample_rate;
    host.block_size = config.block_size;
    host.record_transcript = config.record_transcript;
    host.print_messages = false;
    host.honour_sleep = config.honour_sleep;
    host.flush_denormals = config.flush_denormals;
    host.max_panel_notifications = config.max_panel_notifications;
    host.cache_directory = ScratchDirectory();
    m_host = std::make_unique<vxhost::Host>(host);
    for (int32_t i = 0; i < config.instances; ++i)
        m_instances.push_back(&m_host->AddInstance(path, InstanceName(i)));
    m_watch.resize(m_instances.size());
}

RunRig::~RunRig() {
    // The host goes first, so that the comparison below covers the closing of its instances.
    m_host.reset();
    const FpControl now = ReadFpControl();
    if (now != m_caller)
        ADD_FAILURE() << "closing changed the caller's floating-point control: was "
                      << m_caller.Text() << ", now " << now.Text();
}

void RunRig::FeedAudioInputs(SampleFill fill,
                             std::function<bool(const vxhost::PinInfo&)> hold) {
    m_fill = std::move(fill);
    for (int32_t i = 0; i < InstanceCount(); ++i) {
        const vxhost::Instance& instance = *m_instances[i];
        for (int32_t p = 0; p < static_cast<int32_t>(instance.Pins().size()); ++p) {
            const vxhost::PinInfo& info = instance.Pin(p).info;
            if (!info.IsInput() || !info.IsAudio() || !info.HasAudioSide()) continue;
            // A held pin gets no callback and therefore no entry in fed, so Check does not compare
            // its buffer.
            if (hold && hold(info)) continue;
            m_host->SetInputCallback(instance.Name(), "#" + std::to_string(p),
                                     [this, i, p](uint32_t clock, float* buffer, int32_t frames) {
                                         m_fill(clock, p, buffer, frames);
                                         // Keeps a copy of what was just fed, replacing the one
                                         // before; Check holds the buffer against it.
                                         m_watch[i].fed[p].assign(buffer, buffer + frames);
                                     });
        }
    }
}

std::vector<int32_t> RunRig::AudioOutputPins() const {
    std::vector<int32_t> pins;
    // The first instance's table serves for all of them, as the constructor loads each from the
    // same path. front() needs a rig with at least one instance.
    const vxhost::Instance& instance = *m_instances.front();
    for (int32_t p = 0; p < static_cast<int32_t>(instance.Pins().size()); ++p) {
        const vxhost::PinInfo& info = instance.Pin(p).info;
        if (info.IsOutput() && info.IsAudio() && info.HasAudioSide()) pins.push_back(p);
    }
    return pins;
}

void RunRig::RecordOutputs() {
    m_recording = true;
    for (vxhost::Instance* instance : m_instances)
        for (int32_t p : AudioOutputPins())
            m_host->RecordOutput(instance->Name(), "#" + std::to_string(p));
}

std::vector<std::vector<float>> RunRig::AudioOutputs(int32_t i) const {
    std::vector<std::vector<float>> out;
    for (int32_t p : AudioOutputPins())
        out.push_back(m_host->Recorded(m_instances.at(i)->Name(), "#" + std::to_string(p)));
    return out;
}

void RunRig::Snapshot(int32_t i) {
    Watch& watch = m_watch[i];
    vxhost::Instance& instance = *m_instances[i];
    for (int32_t p = 0; p < static_cast<int32_t>(instance.Pins().size()); ++p) {
        const vxhost::HostPin& pin = instance.Pin(p);
        if (!pin.info.IsOutput() || !pin.info.IsAudio() || pin.buffer == nullptr) continue;
        // The whole buffer is copied even for a shorter block. Run(100) with blocks of 64 ends
        // with one of 36, and samples 36 to 63 must then stay as they were.
        watch.outputs[p].assign(pin.buffer, pin.buffer + m_config.block_size);
    }
}

void RunRig::Fail(const std::string& message) {
    // A module that misbehaves at every check would flood the log, so failures past the eighth are
    // counted but not reported.
    if (++m_failures <= 8) ADD_FAILURE() << message << " (seed " << m_seed << ")";
}

void RunRig::Check(int32_t i, int32_t position, const char* when) {
    ++m_checks;
    Watch& watch = m_watch[i];
    vxhost::Instance& instance = *m_instances[i];
    const std::string place = instance.Name() + " at clock " +
                              std::to_string(m_base + position) + " (" + when + ")";
    for (auto& [p, before] : watch.outputs) {
        const float* buffer = instance.Pin(p).buffer;
        for (int32_t j = 0; j < m_config.block_size; ++j) {
            // Only samples in [last, position) may have changed. With last 10 and position 40 in a
            // block of 64, samples 0 to 9 and 40 to 63 are compared with the snapshot.
            if (j >= watch.last && j < position) continue;
            // Bits are compared because an untouched NaN would count as changed under !=.
            if (!SameBits(&before[j], &buffer[j], 1)) {
                Fail(place + ": output '" + instance.Pin(p).info.name + "' sample " +
                     std::to_string(j) + " written by process calls over [" +
                     std::to_string(watch.last) + ", " + std::to_string(position) + ")");
                break;
            }
        }
    }
    for (auto& [p, fed] : watch.fed) {
        const float* buffer = instance.Pin(p).buffer;
        if (buffer != nullptr && !SameBits(fed.data(), buffer, fed.size()))
            Fail(place + ": input '" + instance.Pin(p).info.name + "' buffer was written");
    }
    for (const vxhost::HostPin& pin : instance.Pins())
        if (!vxhost::GuardsIntact(pin.own_buffer))
            Fail(place + ": guard bytes around the buffer of '" + pin.info.name +
                 "' were overwritten");
    const FpControl now = ReadFpControl();
    if (now != m_caller)
        Fail(place + ": floating-point control changed: was " + m_caller.Text() + ", now " +
             now.Text());
    watch.last = position;
}

void RunRig::ScheduleCuts(int64_t base, int32_t frames) {
    // Cuts lie at 1 to frames - 1, so a single frame has no room for one, and Between(1, 0) would
    // take a remainder by zero.
    if (frames < 2) return;
    // Below(2c + 1) gives 0 to 2c, which averages c: 1.5 draws 0 to 3 cuts, and 0.0 draws none.
    // Equal positions are dropped below, so short blocks get somewhat fewer.
    const int32_t count = static_cast<int32_t>(
        m_random.Below(static_cast<uint32_t>(2.0 * m_config.cuts_per_block + 1.0)));
    std::vector<int32_t> cuts;
    for (int32_t k = 0; k < count; ++k) cuts.push_back(m_random.Between(1, frames - 1));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // The positions are drawn once, outside this loop, so that every instance is cut at the same
    // clocks.
    for (int32_t i = 0; i < InstanceCount(); ++i) {
        for (int32_t r : cuts) {
            const uint32_t clock = static_cast<uint32_t>(base + r);
            m_host->ScheduleAction(m_instances[i]->Name(), clock, [this, i, r, clock] {
                // Check needs the old snapshot. Were Snapshot called first, it would take in any
                // stray write and Check would find nothing.
                Check(i, r, "cut");
                Snapshot(i);
                if (m_on_cut) m_on_cut(*m_instances[i], clock);
            });
        }
    }
}

void RunRig::Run(int64_t frames) {
    while (frames > 0) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, m_config.block_size));
        const int64_t base = m_host->Clock();
        m_base = base;
        for (int32_t i = 0; i < InstanceCount(); ++i) {
            Snapshot(i);
            m_watch[i].last = 0;
        }
        ScheduleCuts(base, n);
        m_host->RunBlock(n);
        for (int32_t i = 0; i < InstanceCount(); ++i) {
            // The clock has moved on by n: positions are relative to the block.
            Check(i, n, "block end");
            if (!m_recording) continue;
            // Values are appended block by block in table order: two value outputs over three
            // blocks give six entries, the first two from the first block.
            for (const vxhost::HostPin& pin : m_instances[i]->Pins())
                if (pin.info.IsOutput() && !pin.info.IsAudio() && !pin.info.IsMidi())
                    m_watch[i].values.push_back(static_cast<float>(pin.value.number));
        }
        frames -= n;
    }
}

}  // namespace validator

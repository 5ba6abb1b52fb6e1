// A test-only deliverable with one fault, chosen by VALIDATOR_FAULT at build
// time, for the validator's own tests: each fault must be caught.
//   1 writes its output from the buffer's start, whatever the stretch
//   2 writes one sample past its stretch (past the buffer in the last one)
//   3 writes into its input buffer
//   4 leaves the processor's rounding mode changed
//   5 gives NaN for finite input
//   6 asks to sleep while its output still follows its input
//   7 keeps a running sum of its input that a second open does not clear
// Pins: 0 "In" audio in, 1 "Out" audio out.
#include "vx_sdk2/VXModule_base.h"
#include "vx_sdk2/pin_declaration.h"
#include "vx_sdk2/vx_export.h"

namespace {

class Module : public VXModule_base {
public:
    Module(VXHostCallback host, int32_t host_data) : VXModule_base(host, host_data) {}

    bool GetPinProperties(int32_t index, VXPinProperties* p) override {
        if (index == 0) vx::DeclarePin({"In", DR_IN, DT_FSAMPLE, "0", nullptr, 0}, &m_in, p);
        else if (index == 1) vx::DeclarePin({"Out", DR_OUT, DT_FSAMPLE, nullptr, nullptr, 0}, &m_out, p);
        else return false;
        return true;
    }

    void Open() override {
        VXModule_base::Open();
        SetProcessFunction(&Module::Process);
    }

    void Process(int32_t offset, int32_t frames) {
        float* in = m_in + offset;
        float* out = m_out + offset;
        for (int32_t i = 0; i < frames; ++i) out[i] = in[i] * 0.5f;
#if VALIDATOR_FAULT == 1
        for (int32_t i = 0; i < frames; ++i) m_out[i] = in[i] * 0.5f;
#elif VALIDATOR_FAULT == 2
        out[frames] = 1.0f;
#elif VALIDATOR_FAULT == 3
        in[0] = 0.25f;
#elif VALIDATOR_FAULT == 4
        uint32_t mxcsr;
        __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
        mxcsr |= 0x6000;  // round toward zero
        __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
#elif VALIDATOR_FAULT == 5
        volatile float zero = 0.0f;
        out[0] = zero / zero;
#elif VALIDATOR_FAULT == 6
        CallHost(HM_SLEEP);
#elif VALIDATOR_FAULT == 7
        for (int32_t i = 0; i < frames; ++i) {
            m_sum += in[i];
            out[i] += m_sum * 0.001f;
        }
#endif
    }

private:
    float* m_in = nullptr;
    float* m_out = nullptr;
    float m_sum = 0.0f;  // fault 7
};

const vx::Identity kIdentity = {"Faulty", "test:faulty", "", 2230};

}  // namespace

VX_EXPORT_MODULE(kIdentity, Module, vx::NoPanel)

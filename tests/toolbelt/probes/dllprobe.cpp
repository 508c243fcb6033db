// A tiny library for the loader tests; DLLPROBE_VALUE tells the copies apart.
extern "C" __attribute__((visibility("default"))) int dllProbeValue()
{
    return DLLPROBE_VALUE;
}

// Host floating-point arithmetic on purpose, compiled like the converter but
// never linked: the test host_fp.machine_code_probe shows that the check of
// the converter's machine code (tools/check-host-fp objects) finds it.
double probe_pitch(double width_mm) { return width_mm / 0.025 * 0.85; }
long double probe_offset(long double size) { return size * 0.265L / 0.1L; }
int probe_truncate(double v) { return static_cast<int>(v); }

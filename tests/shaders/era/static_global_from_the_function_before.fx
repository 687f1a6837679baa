// A static global set by a call of the function defined just before it.
float4 grey(float a) { return float4(a, a, a, 1); }
static const float4 Quarter = grey(0.25);

float4 ps_main() : COLOR { return Quarter; }

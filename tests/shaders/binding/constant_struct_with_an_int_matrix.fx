// An int matrix member of a struct constant holds a float register per
// column, as a float matrix does; it reads the floats its registers hold
// (tests on Windows show registers c2 = (70, 90) and c3 = (80, 100) read as
// (70, 80, 90, 100)). The compiler crashed on it.
struct Apple
{
    float3 a[2];
    int2x2 b;
};

Apple Ap;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Ap.b);
}

// The centroid modifier of an input semantic, in a parameter and in a struct.
struct Inputs {
    float2 low : TEXCOORD6_centroid;
};

float4 ps_main(float2 uv : TEXCOORD5_centroid, Inputs inputs) : COLOR { return float4(uv, inputs.low); }

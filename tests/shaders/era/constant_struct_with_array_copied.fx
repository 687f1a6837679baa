// An element of an array of constant structs that hold arrays, copied.
struct Light {
    float4 colour;
    float4 directions[2];
};
Light lights[2];

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    Light light = lights[1];
    return light.directions[1];
}

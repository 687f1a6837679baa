// Every member of a constant struct starts a register of its own, and so
// does every element of an array of structs.
struct Light
{
    float2 position;
    float intensity;
};

Light Sun : register(c2);
Light Lamps[2] : register(c4);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Sun.position.y, Sun.intensity, Lamps[1].position.x, Lamps[1].intensity);
}

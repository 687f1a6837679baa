// Equal used sizes keep declaration order, not the order of reading; an
// entry's uniform parameters come after the globals.
float4 Declared;
float4 Later;

float4 ps_main(float2 uv : TEXCOORD0, uniform float4 Parameter) : COLOR
{
    return float4(Parameter.x, Later.y, Declared.z, 1);
}

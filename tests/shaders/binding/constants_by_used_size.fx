// Float constants without a register: the largest used size first, each in
// the lowest registers left free; a smaller one fills the gap below an
// explicit register that a larger one had to pass.
float4 Small;
float4 Big[3];
float4 Fixed : register(c1);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Small.x, Big[2].y, Fixed.z, Big[0].w);
}

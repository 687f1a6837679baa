// Loop variables live on after their loop, as the era's compiler scoped
// them, and a const return type is taken: 3 passes, then 2 more from where
// the first loop left i.
const float halve(float x)
{
    return x * 0.5;
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    float first = 0, second = 0;
    for (int i = 0; i < 3; i++) first += 1;
    for (; i < 5; i++) second += 1;
    return float4(first, second, halve(i), 1);
}

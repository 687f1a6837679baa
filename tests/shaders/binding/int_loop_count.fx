// An int that only counts a loop is an int register, read as the program
// set it, not as initialised: Count takes i0, Steps the i3 it names.
int Count = 8;
int Steps : register(i3);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    float counted = 0, stepped = 0;
    for (int i = 0; i < Count; i++) counted += 1;
    for (int j = 0; j < Steps; j++) stepped += 1;
    return float4(counted, stepped, 0, 1);
}

// A technique made by a macro of several lines, its lines ended by CR LF.
#define TECHNIQUE(name, entry) \
    technique name \
    { \
        pass P0 < string note = "not read"; > \
        { \
            PixelShader = compile ps_3_0 entry(); \
        } \
    }

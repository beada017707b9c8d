QuillmarkDB = { [inf] = 1, [-nan] = 2, [0x10] = 3, [1e400] = 4, ["k"] = { -inf, -.5e-3, 9e+9 } }

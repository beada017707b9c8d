--[==[ long
]] ]==] -- line
end = 1 true = 2; x --[[c]] = { y = { } }

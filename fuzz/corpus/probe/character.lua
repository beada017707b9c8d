QuillmarkCharDB = {
	["character"] = {
		["name"] = "Uther",
		["realm"] = "Lordaeron",
		["class"] = "PALADIN",
		["level"] = 40,
		["talents"] = {
			10, -- [1]
			31, -- [2]
			10, -- [3]
		},
	},
}
FernwrightCharDB = {
	character = { name = 'Old', level = 12, talents = { [1] = 0, [3] = 5 } },
}


QuillmarkDB = {
	["game"] = {
		["project"] = 18,
		["version"] = "1.15.4",
		["build"] = "58487",
		["locale"] = "enUS",
	},
	["probe"] = {
		["addonVersion"] = "2.3.0",
		["projectID"] = 18,
		["schema"] = 4,
		["installedAt"] = 1700029339,
	},
	["character"] = {
		["class"] = "MAGE",
		["level"] = 22,
		["name"] = "Köhl",
		["realm"] = "Lakeshire",
		["talents"] = {
			12, -- [1]
			0, -- [2]
			1, -- [3]
		},
	},
	["settings"] = {
		["trackLoot"] = true,
		["trackChat"] = false,
		["debug"] = false,
		["minimap"] = {
			["hide"] = false,
			["angle"] = 148.7,
		},
	},
	["events"] = {
		{
			["t"] = 1710336482,
			["level"] = 1,
			["zone"] = "Elwynn Forest",
			["pos"] = {
				0.5483, -- [1]
				0.8796, -- [2]
			},
			["kind"] = "ZONE",
			["instance"] = false,
			["resting"] = true,
		}, -- [1]
		{
			["t"] = 1710336526,
			["level"] = 1,
			["zone"] = "Swamp of Sorrows",
			["subzone"] = "Freewind Post",
			["pos"] = {
				0.9603, -- [1]
				0.0767, -- [2]
			},
			["kind"] = "ZONE",
			["instance"] = false,
			["resting"] = false,
		}, -- [2]
		{
			["t"] = 1710336639,
			["level"] = 1,
			["zone"] = "Thousand Needles",
			["subzone"] = "Nijel's Point",
			["pos"] = {
				0.6068, -- [1]
				0.0757, -- [2]
			},
			["kind"] = "CHAT",
			["channel"] = "SAY",
			["from"] = "Séraphine",
			["text"] = "inv pls",
		}, -- [3]
	},
}

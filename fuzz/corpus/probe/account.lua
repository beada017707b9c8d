
QuillmarkDB = {
	["game"] = {
		["project"] = 18,
		["version"] = "1.15.2",
		["build"] = 45678,
	},
	["probe"] = {
		["projectID"] = 18,
		["addonVersion"] = "1.4.0",
	},
	["sessions"] = {
		{
			["started"] = 1718000000,
			["zone"] = "Elwynn Forest",
			["events"] = {
				{ "kill", 12.5, -3.25e2, true, nil },
				{ "loot", 0x1F, "Linen Cloth\n", false },
			},
		}, -- [1]
	},
}

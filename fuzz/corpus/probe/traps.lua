--[[ long
comment ]] QuillmarkDB = { game = { project= 18 } project == 2 } } } {
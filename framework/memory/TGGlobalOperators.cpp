// The replaced global allocation operators are defined here.

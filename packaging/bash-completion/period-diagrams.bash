# bash completion for sweep-render, real48-calc and period-explorer.
#
# The options and the names of their values come from the tool's own --help
# ("  -o, --output FILE   ..."), so that a new option completes by itself;
# a value is completed by its name: FILE and DIR as paths, a list like
# stop|mark as its words, and the words each tool defines below.

_period_diagrams_presets="logwide logzoom quadwide quadzoom logfine8 logfine16"

# The option (as written before the value) that the help lists with a value,
# and that value's name: "OPTION VALUE" lines.
_period_diagrams_options() {
  "$1" --help 2>/dev/null | sed -nE \
    -e 's/^  (-[A-Za-z]), (--[a-z][a-z0-9-]*) ([^ ]+)( .*)?$/\1 \3\n\2 \3/p' \
    -e 's/^  (-[A-Za-z]), (--[a-z][a-z0-9-]*)( .*)?$/\1 -\n\2 -/p' \
    -e 's/^  (--[a-z][a-z0-9-]*) ([^ ]+)( .*)?$/\1 \2/p' \
    -e 's/^  (--[a-z][a-z0-9-]*)( .*)?$/\1 -/p'
}

# Words for a value named `value` of `tool`'s option `option`.
_period_diagrams_values() {
  local tool=$1 option=$2 value=$3 current=$4
  case $value in
    FILE)
      case $option in
        --view) COMPREPLY=($(compgen -f -X '!*.json' -- "$current") $(compgen -d -- "$current")) ;;
        *) COMPREPLY=($(compgen -f -- "$current")) ;;
      esac ;;
    DIR) COMPREPLY=($(compgen -d -- "$current")) ;;
    MAP) COMPREPLY=($(compgen -W "logistic quadratic" -- "$current")) ;;
    PROGRAM) COMPREPLY=($(compgen -W "$_period_diagrams_presets" -- "$current")) ;;
    NAME) COMPREPLY=($(compgen -W "avx512 avx2 scalar" -- "$current")) ;;
    COLOUR) COMPREPLY=($(compgen -W "off 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15" -- "$current")) ;;
    *'|'*) COMPREPLY=($(compgen -W "${value//|/ }" -- "$current")) ;;
    *) COMPREPLY=() ;;  # a number, a size or a range: nothing to offer
  esac
}

_period_diagrams() {
  local tool=$1 current=${COMP_WORDS[COMP_CWORD]} previous=
  [ "$COMP_CWORD" -gt 0 ] && previous=${COMP_WORDS[COMP_CWORD - 1]}
  local options value
  options=$(_period_diagrams_options "$tool")
  COMPREPLY=()
  # The value of the option before.
  if [[ $previous == -* ]]; then
    value=$(awk -v o="$previous" '$1 == o { print $2; exit }' <<<"$options")
    if [ -n "$value" ] && [ "$value" != - ]; then
      _period_diagrams_values "$tool" "$previous" "$value" "$current"
      return 0
    fi
  fi
  if [[ $current == -* ]]; then
    COMPREPLY=($(compgen -W "$(awk '{ print $1 }' <<<"$options" | sort -u)" -- "$current"))
    return 0
  fi
  # A word of its own: what each tool takes without an option.
  case ${tool##*/} in
    sweep-render) COMPREPLY=($(compgen -W "$_period_diagrams_presets" -- "$current")) ;;
    real48-calc) [ "$COMP_CWORD" -eq 1 ] && COMPREPLY=($(compgen -W "add sub mul div cmp round" -- "$current")) ;;
    period-explorer)
      COMPREPLY=($(compgen -W "$_period_diagrams_presets -" -- "$current") $(compgen -f -X '!*.json' -- "$current")
                 $(compgen -d -- "$current")) ;;
  esac
  return 0
}

complete -F _period_diagrams sweep-render real48-calc period-explorer

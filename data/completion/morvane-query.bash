# bash completion for morvane-query. The commands, their options and the words of the option
# values (days on sale, train types, seat classes, stations by name and pinyin) come from the
# program itself (morvane-query --completion-words), so a new command completes without edits here.

_morvane_query() {
  local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  local listing
  listing=$("$program" --completion-words 2>/dev/null) || return 0

  local -A value_name_of=() words_of=() positional_of=()
  local commands="" kind first second third
  while read -r kind first second third; do
    case $kind in
      command) commands+=" $first" ;;
      option) value_name_of[$first $second]=$third ;;
      flag) value_name_of[$first $second]="" ;;
      positional) positional_of[$first]=$second ;;
      value) words_of[$first]+=" $second" ;;
    esac
  done <<<"$listing"

  # The command is the first word after the program that names one; options come after it.
  local command=- i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ " $commands " == *" ${COMP_WORDS[i]} "* ]]; then
      command=${COMP_WORDS[i]}
      break
    fi
  done

  # "--date=2027-" reaches here as "--date" "=" "2027-" where "=" breaks words.
  local option=""
  if [[ $cur == "=" ]]; then
    option=$prev
    cur=""
  elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $prev == --* && -n ${value_name_of[$command $prev]+set} && -n ${value_name_of[$command $prev]} ]]; then
    option=$prev
  fi

  local value_name=""
  if [[ -n $option ]]; then
    value_name=${value_name_of[$command $option]-}
    [[ -n $value_name ]] || return 0
  elif [[ $command == - ]]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    fi
    return 0
  elif [[ $cur == -* || -z ${positional_of[$command]-} ]]; then
    local key names=""
    for key in "${!value_name_of[@]}"; do
      [[ ${key%% *} == "$command" ]] && names+=" ${key#* }"
    done
    mapfile -t COMPREPLY < <(compgen -W "$names" -- "$cur")
    return 0
  else
    value_name=${positional_of[$command]}
  fi

  # A value: from the words of its kind, or the choices its name lists (tsv|csv|json).
  local words=${words_of[$value_name]-} head=""
  [[ -z $words && $value_name == *"|"* ]] && words=${value_name//|/ }
  # Lists of several (CLASS,... or LETTERS) complete their last item.
  if [[ ($value_name == *",..." || $value_name == LETTERS) && $cur == *,* ]]; then
    head=${cur%,*},
    cur=${cur##*,}
  fi
  local IFS=$'\n'
  mapfile -t COMPREPLY < <(compgen -P "$head" -W "${words// /$'\n'}" -- "$cur")
  # Initials and pinyin that begin no word ("bj") complete to the stations they find.
  if ((${#COMPREPLY[@]} == 0)) && [[ $value_name == STATION && $cur =~ ^[A-Za-z\ ]+$ ]]; then
    mapfile -t COMPREPLY < <("$program" stations "$cur" 2>/dev/null)
  fi
  return 0
}
complete -F _morvane_query morvane-query

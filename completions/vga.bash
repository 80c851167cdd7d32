# bash completion for vga
_vga() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local i command=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "run record monitor state shot reset img cc help --help --version" -- "$cur"))
    return
  fi
  if [[ $command == run ]]; then
    # vga run's options end at -- or at the first word that is none of
    # them; from there on the words are a command of their own.
    local start=""
    for ((i++; i < COMP_CWORD; i++)); do
      case ${COMP_WORDS[i]} in
        --) start=$((i + 1)); break ;;
        --adapter | --clock | --keys | --record | --scale | --format) ((i++)) ;;
        -*) ;;
        *) start=$i; break ;;
      esac
    done
    [[ -z $start && $i -eq $COMP_CWORD && $cur != -* ]] && start=$i
    if [[ -n $start ]]; then
      if declare -F _command_offset > /dev/null; then
        _command_offset "$start"
      elif ((start == COMP_CWORD)); then
        COMPREPLY=($(compgen -c -- "$cur"))
      else
        COMPREPLY=($(compgen -f -- "$cur"))
      fi
      return
    fi
  fi
  case $prev in
    --adapter | --record) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    -o) [[ $command == cc ]] && { COMPREPLY=($(compgen -f -- "$cur")); return; } ;;
    --clock) COMPREPLY=($(compgen -W "virtual paced live" -- "$cur")); return ;;
    --format) COMPREPLY=($(compgen -W "png gif html webm mkv txt" -- "$cur")); return ;;
    --order) COMPREPLY=($(compgen -W "brightness none" -- "$cur")); return ;;
    --scale | --frames | --size | --dither | --title | --keys) return ;;
  esac
  local options="--help --version"
  case $command in
    run) options+=" --adapter --clock --keys --window --hold --record --format --scale --" ;;
    record) options+=" --adapter --frames --format --scale" ;;
    monitor) options+=" --adapter --square --crt --fullscreen --size --stats --title --give-way --scale" ;;
    state) options+=" --adapter --palette" ;;
    shot) options+=" --adapter --scale" ;;
    reset) options+=" --adapter --clock --force" ;;
    img) options+=" --fit --fill --stretch --dither --order --aspect" ;;
    cc) options+=" --dos --web -o" ;;
    help)
      ((COMP_CWORD == i + 1)) && COMPREPLY=($(compgen -W "run record monitor state shot reset img cc" -- "$cur"))
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _vga vga

# bash completion for vga
_vga() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local i command=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --) [[ $command == run ]] && { COMPREPLY=($(compgen -c -- "$cur")); return; } ;;
      -*) ;;
      *) [[ -z $command ]] && command=${COMP_WORDS[i]} ;;
    esac
  done
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "run record monitor state shot reset img --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --adapter | --record) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --clock) COMPREPLY=($(compgen -W "virtual paced live" -- "$cur")); return ;;
    --order) COMPREPLY=($(compgen -W "brightness none" -- "$cur")); return ;;
    --scale | --frames | --size | --dither | --title) return ;;
  esac
  local options="--help --version"
  case $command in
    run) options+=" --adapter --clock --window --hold --record --scale --" ;;
    record) options+=" --adapter --frames --scale" ;;
    monitor) options+=" --adapter --square --crt --fullscreen --size --stats --scale" ;;
    state) options+=" --adapter --palette" ;;
    shot) options+=" --adapter --scale" ;;
    reset) options+=" --adapter --clock --force" ;;
    img) options+=" --fit --fill --stretch --dither --order --aspect" ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _vga vga

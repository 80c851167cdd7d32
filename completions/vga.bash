# bash completion for vga
_vga() {
  local cur prev words cword
  _init_completion || return
  local commands="run record monitor state shot reset img"
  local i command=""
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --) [[ $command == run ]] && { _command_offset $((i + 1)); return; } ;;
      -*) ;;
      *) [[ -z $command ]] && command=${words[i]} ;;
    esac
  done
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --adapter | --record) _filedir; return ;;
    --clock) COMPREPLY=($(compgen -W "virtual paced live" -- "$cur")); return ;;
    --scale | --frames | --size) return ;;
  esac
  local options="--help --version"
  case $command in
    run) options+=" --adapter --clock --window --record --scale --" ;;
    record) options+=" --adapter --frames --scale" ;;
    monitor) options+=" --adapter --square --crt --fullscreen --size --stats" ;;
    state) options+=" --adapter --palette" ;;
    shot) options+=" --adapter --scale" ;;
    reset) options+=" --adapter --clock --force" ;;
    img) options="--fit --fill --stretch --dither --order --aspect --help --version" ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  else
    _filedir
  fi
}
complete -F _vga vga
